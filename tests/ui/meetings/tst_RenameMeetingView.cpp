/*
 * Drives the rename sheet through its public calls and through real clicks and key presses on its
 * child widgets. Each test builds a sheet from a note and a save callback, and the callback's list
 * shows what was stored and how often. Tests that depend on keys, focus or painting first wait
 * until the window is exposed or active, because those results are not settled right after
 * opening.
 */
#include "ui/meetings/RenameMeetingView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

namespace {
Note titled(const QString& title) {
    Note note;
    note.title = title;
    return note;
}
QPushButton* button(const QWidget& sheet, const QString& text) {
    // Matches the exact label and returns the first hit, or null if there is none. Callers use the
    // result unchecked, so changing a button's text in the sheet breaks these tests.
    for (auto* candidate : sheet.findChildren<QPushButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}
} // namespace

// The rename sheet's starting text, its Save rules, its keys and its layout.
class tst_RenameMeetingView : public QObject {
    Q_OBJECT
private slots:
    void startingText_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("title") << "Weekly sync" << "Weekly sync";
        QTest::newRow("surrounding blanks kept") << "  Weekly sync  " << "  Weekly sync  ";
        // A title with nothing but white space counts as missing and is replaced by the default,
        // whereas blanks around real text are left as they are until saving.
        QTest::newRow("blank title") << "   " << "Meeting";
        QTest::newRow("empty title") << "" << "Meeting";
        QTest::newRow("line breaks only") << "\n\t" << "Meeting";
    }
    void startingText() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        RenameMeetingView sheet(titled(stored), [](const QString&) {});
        QCOMPARE(sheet.newTitle(), shown);
    }

    void saveIsDisabledForABlankTitle() {
        RenameMeetingView sheet(titled("Plan"), [](const QString&) {});
        auto* save = button(sheet, QStringLiteral("Save"));
        QVERIFY(save->isEnabled());
        sheet.setNewTitle(QString());
        QVERIFY(!save->isEnabled());
        sheet.setNewTitle(QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        // Blanks around a letter do not matter: one visible character is enough to enable Save
        // again.
        sheet.setNewTitle(QStringLiteral(" x "));
        QVERIFY(save->isEnabled());
    }

    void saveHandsOnTheTrimmedTitleOnce() {
        QStringList saved;
        RenameMeetingView sheet(titled("  Weekly sync  "), [&saved](const QString& title) { saved.append(title); });
        sheet.open();
        QTest::mouseClick(button(sheet, QStringLiteral("Save")), Qt::LeftButton);
        // The click has already saved and closed the sheet. This direct call must not run the
        // callback again, or the list would hold the title twice.
        sheet.save();
        QCOMPARE(saved, QStringList({"Weekly sync"}));
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
    }

    void cancelStoresNothing() {
        QStringList saved;
        RenameMeetingView sheet(titled("Plan"), [&saved](const QString& title) { saved.append(title); });
        sheet.open();
        QTest::mouseClick(button(sheet, QStringLiteral("Cancel")), Qt::LeftButton);
        QVERIFY(saved.isEmpty());
        QVERIFY(!sheet.isVisible());
    }

    void returnInTheFieldSaves_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // The main Return key and the keypad's Enter are different key codes in Qt, and the keypad
        // one carries its own modifier, so each needs a row.
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void returnInTheFieldSaves() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QStringList saved;
        RenameMeetingView sheet(titled("Plan"), [&saved](const QString& title) { saved.append(title); });
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto* field = sheet.findChild<QLineEdit*>();
        // A blank title first: the key press must neither store anything nor close the sheet. The
        // same key then works once the title has text, stored as "Retro" without its blanks.
        sheet.setNewTitle(QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key(key), modifiers);
        QVERIFY(saved.isEmpty());
        QVERIFY(sheet.isVisible());
        sheet.setNewTitle(QStringLiteral(" Retro "));
        QTest::keyClick(field, Qt::Key(key), modifiers);
        QCOMPARE(saved, QStringList({"Retro"}));
        QVERIFY(!sheet.isVisible());
    }

    void returnPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("Cancel") << QStringLiteral("Cancel") << QStringList();
        QTest::newRow("Save") << QStringLiteral("Save") << QStringList({"Plan"});
    }
    void returnPressesTheFocusedButton() {
        // This local hides the helper function of the same name, hence the :: in the call below.
        QFETCH(QString, button);
        QFETCH(QStringList, saved);
        QStringList stored;
        RenameMeetingView sheet(titled("Plan"), [&stored](const QString& title) { stored.append(title); });
        sheet.open();
        sheet.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        auto* focused = ::button(sheet, button);
        // Return has to act on the button that holds the focus. With Cancel focused the list stays
        // empty although the title is valid, so Return must not fall through to Save.
        focused->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key_Return);
        QCOMPARE(stored, saved);
        QVERIFY(!sheet.isVisible());
    }

    // Cancel is drawn without Save's accent fill: mostly the sheet's own background.
    void cancelLooksSecondary() {
        RenameMeetingView sheet(titled("Plan"), [](const QString&) {});
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const QImage picture = sheet.grab().toImage();
        // A point close to the corner, clear of the field and the buttons, serves as the sample of
        // the sheet's background.
        const QColor background = picture.pixelColor(5, 5);
        const auto backgroundShare = [&](const QString& text) {
            const QWidget* part = ::button(sheet, text);
            const QImage image = picture.copy(QRect(part->mapTo(&sheet, QPoint(0, 0)), part->size()));
            int near = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // The comparison binds more loosely than the sums, so each pixel adds 1 or 0.
                    // Channel differences of 10, 10 and 10 make 30 and count as background; 20, 10
                    // and 10 make 40 and do not.
                    near += std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                                std::abs(pixel.blue() - background.blue()) < 40;
                }
            return double(near) / (image.width() * image.height());
        };
        // The thresholds lie far apart, at over half and under a fifth, which leaves room for the
        // label, the border and smoothed edges. The measured share is printed on failure.
        QVERIFY2(backgroundShare(QStringLiteral("Cancel")) > 0.5, qPrintable(QString::number(backgroundShare(QStringLiteral("Cancel")))));
        QVERIFY(backgroundShare(QStringLiteral("Save")) < 0.2);
    }

    // Any title keeps the sheet's size, with the field and both buttons whole inside it.
    void keepsItsLayoutWithAnyTitle_data() {
        QTest::addColumn<QString>("title");
        const QString words = QStringLiteral("Quarterly planning with the design, research and platform teams ");
        // The phrase has 64 characters, so 20 copies give 1,280, enough for the longest cut of
        // 1,000.
        QTest::newRow("60 characters") << words.repeated(20).left(60);
        QTest::newRow("150 characters") << words.repeated(20).left(150);
        QTest::newRow("1,000 characters") << words.repeated(20).left(1000);
        // A single word offers no place to break a line, unlike the rows above.
        QTest::newRow("one 300-character word") << QString(300, u'W');
    }
    void keepsItsLayoutWithAnyTitle() {
        QFETCH(QString, title);
        RenameMeetingView sheet(titled(title), [](const QString&) {});
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.size(), QSize(350, 200));
        // The long title must come back uncut, so the layout may not be kept by shortening the
        // text.
        QCOMPARE(sheet.newTitle(), title);
        auto* field = sheet.findChild<QLineEdit*>();
        QList<QWidget*> parts{field, ::button(sheet, QStringLiteral("Cancel")), ::button(sheet, QStringLiteral("Save"))};
        for (QWidget* part : parts) {
            // Child geometry is relative to the parent widget, so it is mapped to the sheet's
            // coordinates before the containment check.
            const QRect inSheet(part->mapTo(&sheet, QPoint(0, 0)), part->size());
            QVERIFY2(sheet.rect().contains(inSheet), qPrintable(part->objectName()));
            QVERIFY(part->width() >= part->minimumSizeHint().width());
        }
        // Cancel must end before Save begins, with no shared pixel column.
        QVERIFY(parts[1]->geometry().right() < parts[2]->geometry().left());
    }

    // Not at once: the field takes the focus about half a second after the
    // sheet opens, and its text is selected after that.
    void focusesAndSelectsTheTitleAfterADelay() {
        RenameMeetingView sheet(titled("Plan"), [](const QString&) {});
        QElapsedTimer opened;
        opened.start();
        sheet.open();
        sheet.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        auto* field = sheet.findChild<QLineEdit*>();
        // Waiting for activation can use up much of the delay on a slow machine. The early state
        // is therefore checked only while under 400 ms have passed, well before the focus is due.
        if (opened.elapsed() < 400) {
            QVERIFY(!field->hasFocus());
            QVERIFY(field->selectedText().isEmpty());
        }
        QTRY_VERIFY(field->hasFocus());
        // The timer started before open, so the measured time can only be longer than the sheet's
        // own delay, and a correct sheet cannot fail here by being slow.
        QVERIFY(opened.elapsed() >= 500);
        QTRY_COMPARE(field->selectedText(), QStringLiteral("Plan"));
    }
};

QTEST_MAIN(tst_RenameMeetingView)
#include "tst_RenameMeetingView.moc"

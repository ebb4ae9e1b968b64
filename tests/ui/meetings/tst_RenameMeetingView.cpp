#include "ui/meetings/RenameMeetingView.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
Note titled(const QString& title) {
    Note note;
    note.title = title;
    return note;
}
QPushButton* button(const QWidget& sheet, const QString& text) {
    for (auto* candidate : sheet.findChildren<QPushButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}
} // namespace

// The rename sheet's starting text, its Save rules and its keys.
class tst_RenameMeetingView : public QObject {
    Q_OBJECT
private slots:
    void startingText_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("title") << "Weekly sync" << "Weekly sync";
        QTest::newRow("surrounding blanks kept") << "  Weekly sync  " << "  Weekly sync  ";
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
        sheet.setNewTitle(QStringLiteral(" x "));
        QVERIFY(save->isEnabled());
    }

    void saveHandsOnTheTrimmedTitleOnce() {
        QStringList saved;
        RenameMeetingView sheet(titled("  Weekly sync  "), [&saved](const QString& title) { saved.append(title); });
        sheet.open();
        QTest::mouseClick(button(sheet, QStringLiteral("Save")), Qt::LeftButton);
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

    void returnInTheFieldDoesNothing() {
        QStringList saved;
        RenameMeetingView sheet(titled("Plan"), [&saved](const QString& title) { saved.append(title); });
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto* field = sheet.findChild<QLineEdit*>();
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(saved.isEmpty());
        QVERIFY(sheet.isVisible());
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
        if (opened.elapsed() < 400) {
            QVERIFY(!field->hasFocus());
            QVERIFY(field->selectedText().isEmpty());
        }
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(opened.elapsed() >= 500);
        QTRY_COMPARE(field->selectedText(), QStringLiteral("Plan"));
    }
};

QTEST_MAIN(tst_RenameMeetingView)
#include "tst_RenameMeetingView.moc"

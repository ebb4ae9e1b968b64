/*
 * Drives AppTextField as a form would: it sets validation, icon, secure entry and text from
 * outside, then looks at the child labels, the line edit and the painted row. Labels are found by
 * searching the field's children and judged by visibility, text and pixmap, so the tests need no
 * access to the field's internals. The last test compares pictures of the row with and without
 * keyboard focus, in both colour schemes.
 */
#include "ui/components/AppTextField.h"

#include "support/FocusRingPixels.h"
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"
#include "ui/components/FocusRing.h"
#include "ui/components/SymbolIcon.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// The labelled field shows the validation state its owner gives it, and no more.
class tst_AppTextField : public QObject {
    Q_OBJECT
private:
    // Asks whether a label would be visible if the field were, so it also works on a field that
    // has not been shown. A hidden label holding the text does not count.
    static bool showsText(const AppTextField& field, const QString& text) {
        for (const auto* label : field.findChildren<QLabel*>())
            if (label->isVisibleTo(&field) && label->text() == text)
                return true;
        return false;
    }

private slots:
    // Runs once before the tests, because several of them count labels by their pixmap, and an
    // icon that could not be found would leave that pixmap empty.
    void initTestCase() { SymbolIcon::installFallbackTheme(); }

    void validationStates_data() {
        QTest::addColumn<bool>("showValidation");
        QTest::addColumn<bool>("isValid");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<bool>("showsMessage");
        QTest::newRow("hidden, valid") << false << true << Color::inputBorder() << false;
        // Without validation shown, an invalid value shows nothing either.
        QTest::newRow("hidden, invalid") << false << false << Color::inputBorder() << false;
        QTest::newRow("valid") << true << true << Color::success() << false;
        QTest::newRow("invalid") << true << false << Color::error() << true;
    }
    // Sets the same message in each row, so whether it shows depends on the two flags alone: it
    // appears when validation is shown and the value is invalid.
    void validationStates() {
        QFETCH(bool, showValidation);
        QFETCH(bool, isValid);
        QFETCH(QColor, border);
        QFETCH(bool, showsMessage);
        AppTextField field(QStringLiteral("API Key"), QStringLiteral("sk-..."));
        field.setValidation(showValidation, isValid, QStringLiteral("The key should start with sk-"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QCOMPARE(field.borderColor().rgba(), border.rgba());
        QCOMPARE(showsText(field, QStringLiteral("The key should start with sk-")), showsMessage);
        // The status symbol sits beside the entry only while validation shows.
        int symbols = 0;
        // The width of 16 picks the status symbol out from other labels. Valid and invalid values
        // each show one, so the count follows showValidation and not isValid.
        for (const auto* label : field.findChildren<QLabel*>())
            if (label->isVisibleTo(&field) && !label->pixmap().isNull() && label->width() == 16)
                ++symbols;
        QCOMPARE(symbols, showValidation ? 1 : 0);
    }

    // QLabel by default guesses whether its text is markup. Fixing the format to plain text makes
    // the tags appear as typed, which matters for messages that quote outside input.
    void titlesAndMessagesArePlainText() {
        AppTextField field(QStringLiteral("<b>Title</b>"), QString());
        field.setValidation(true, false, QStringLiteral("<i>bad</i>"));
        for (const auto* label : field.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(showsText(field, QStringLiteral("<b>Title</b>")));
    }

    void secureEntryMasksAndIconShows() {
        AppTextField field(QStringLiteral("Token"), QString());
        field.setSecure(true);
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);
        field.setIcon(QStringLiteral("key.fill"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        int shown = 0;
        for (const auto* label : field.findChildren<QLabel*>())
            if (label->isVisibleTo(&field) && !label->pixmap().isNull())
                ++shown;
        // Validation was not switched on, so the single visible picture is the icon and not a
        // status symbol.
        QCOMPARE(shown, 1);
    }

    void typingReportsAndAnEqualTextLeavesTheCursor() {
        AppTextField field(QStringLiteral("Name"), QString());
        QSignalSpy changed(&field, &AppTextField::textChanged);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.lineEdit()->setFocus();
        QTest::keyClicks(field.lineEdit(), QStringLiteral("abc"));
        QCOMPARE(field.text(), QStringLiteral("abc"));
        // One signal for each key typed, three in all.
        QCOMPARE(changed.size(), 3);
        field.lineEdit()->setCursorPosition(1);
        // QLineEdit's own setText moves the cursor to the end. Setting an equal text must
        // therefore change nothing, or an owner that writes the value back on each change would
        // make the cursor jump while the user edits in the middle.
        field.setText(QStringLiteral("abc"));
        QCOMPARE(field.lineEdit()->cursorPosition(), 1);
        QCOMPARE(changed.size(), 3);
    }

    // While the entry has the keyboard its row shows the ring, light and dark,
    // over a valid or an invalid value's outline too.
    void theEntryShowsTheRingWhileItHasTheKeyboard_data() {
        QTest::addColumn<Appearance::Scheme>("scheme");
        QTest::addColumn<bool>("showValidation");
        for (auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark})
            for (bool validation : {false, true})
                QTest::addRow("%s%s", scheme == Appearance::Scheme::light ? "light" : "dark",
                              validation ? ", invalid" : "")
                    << scheme << validation;
    }
    // Takes three pictures of the row: before it has the focus, with it, and after it has gone.
    // The first two must differ by the ring, and the last must equal the first, so no trace of the
    // ring stays behind.
    void theEntryShowsTheRingWhileItHasTheKeyboard() {
        QFETCH(Appearance::Scheme, scheme);
        QFETCH(bool, showValidation);
        Appearance::shared().overrideScheme(scheme);
        QWidget window;
        auto* other = new QLineEdit(&window);
        auto* field = new AppTextField(QStringLiteral("API Key"), QString(), &window);
        field->setGeometry(0, 40, 400, 80);
        // The value is invalid in every row, so showValidation decides whether the ring has to
        // show over the error outline or over the plain one.
        field->setValidation(showValidation, false, QStringLiteral("Not a key"));
        window.resize(400, 160);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The row around the line edit is pictured, not the line edit itself, since the ring is
        // drawn there.
        QWidget* row = field->lineEdit()->parentWidget();
        // Starting from another entry gives a first picture without focus, and lets Tab reach the
        // field as a user would.
        other->setFocus(Qt::TabFocusReason);
        const QImage unfocused = row->grab().toImage();
        QTest::keyClick(other, Qt::Key_Tab);
        QVERIFY(field->lineEdit()->hasFocus());
        const QImage focused = row->grab().toImage();
        // Read while the tested scheme is still in force; after the reset below it would be the
        // light one.
        const QColor ring = FocusRing::color();
        QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
        QVERIFY(!field->lineEdit()->hasFocus());
        const QImage left = row->grab().toImage();
        // The scheme is reset before the last checks because a failing check returns at once,
        // which would leave the dark scheme on for later rows. The pictures are already taken by
        // then.
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
        QVERIFY(FocusRingPixels::showsTheRing(unfocused, focused, ring));
        QCOMPARE(left, unfocused);
    }
};

QTEST_MAIN(tst_AppTextField)
#include "tst_AppTextField.moc"

/*
 * Sends real key presses and clicks to a ToolbarSearchField that shares a window with a plain line
 * edit, and checks text, focus and signals after each. The Window fixture holds the widgets and
 * one spy for each of the field's three own signals, so a test can show both that the right signal
 * came and that the others stayed silent. Tests that depend on focus first wait for the window to
 * become active, since a widget has no keyboard focus before that.
 */
#include "ui/components/FocusRing.h"
#include "ui/components/ToolbarSearchField.h"

#include "support/FocusRingPixels.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// The toolbar's search field: the text follows every keystroke, the whole text
// is reported on Return, Escape and the Down arrow hand the keyboard back, and
// the ring shows while it has the keyboard.
class tst_ToolbarSearchField : public QObject {
    Q_OBJECT
private:
    // The spies are declared after the field because they connect to it as they are built, and so
    // they are also destroyed before the window that owns it.
    struct Window {
        QWidget window;
        ToolbarSearchField* field;
        QLineEdit* other;
        QSignalSpy submitted;
        QSignalSpy escapedWhenEmpty;
        QSignalSpy movedDown;
        Window()
            : field(new ToolbarSearchField(QStringLiteral("Search meetings"), &window)),
              other(new QLineEdit(&window)), submitted(field, &ToolbarSearchField::submitted),
              escapedWhenEmpty(field, &ToolbarSearchField::escapedWhenEmpty),
              movedDown(field, &ToolbarSearchField::movedDown) {
            // The field is created before the other edit, so Tab leads from the first to the
            // second.
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(field);
            layout->addWidget(other);
            window.show();
            window.activateWindow();
        }
    };

private slots:
    void typingWritesTheTextAndReturnSubmitsOnce() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QSignalSpy changed(w.field, &QLineEdit::textChanged);
        w.field->setFocus();
        QTest::keyClicks(w.field, QStringLiteral("budget"));
        QCOMPARE(w.field->text(), QStringLiteral("budget"));
        // One change for each of the six letters, and none of them submits.
        QCOMPARE(changed.size(), 6);
        QCOMPARE(w.submitted.size(), 0);
        QTest::keyClick(w.field, Qt::Key_Return);
        QCOMPARE(w.submitted.size(), 1);
        QCOMPARE(w.field->placeholderText(), QStringLiteral("Search meetings"));
    }

    void escapeWithTextEmptiesAndKeepsTheFocus() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTest::keyClicks(w.field, QStringLiteral("title:plan"));
        QTest::keyClick(w.field, Qt::Key_Escape);
        QCOMPARE(w.field->text(), QString());
        QVERIFY(w.field->hasFocus());
        QVERIFY(w.field->isEditing());
        // Emptying the field with Escape counts as a submission, so listeners learn that the
        // search is gone; escapedWhenEmpty is kept for a field that had no text to begin with.
        QCOMPARE(w.submitted.size(), 1);
        QCOMPARE(w.escapedWhenEmpty.size(), 0);
    }

    void escapeOrDownGiveUpTheFocus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("escape in the empty field") << int(Qt::Key_Escape) << QString();
        QTest::newRow("down with text") << int(Qt::Key_Down) << QStringLiteral("plan");
        QTest::newRow("down in the empty field") << int(Qt::Key_Down) << QString();
    }
    void escapeOrDownGiveUpTheFocus() {
        QFETCH(int, key);
        QFETCH(QString, text);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        // An empty text types nothing, so those rows send their key to an untouched field.
        QTest::keyClicks(w.field, text);
        QVERIFY(w.field->isEditing());
        QTest::keyClick(w.field, Qt::Key(key));
        QVERIFY(!w.field->hasFocus());
        QVERIFY(!w.field->isEditing());
        // Giving up the focus must not change the text, so Down leaves "plan" in place.
        QCOMPARE(w.field->text(), text);
        QCOMPARE(w.escapedWhenEmpty.size(), key == Qt::Key_Escape ? 1 : 0);
        QCOMPARE(w.movedDown.size(), key == Qt::Key_Down ? 1 : 0);
        QCOMPARE(w.submitted.size(), 0);
    }

    void otherKeysBehaveAsInAPlainField() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTest::keyClicks(w.field, QStringLiteral("abc"));
        QTest::keyClick(w.field, Qt::Key_Up);
        QVERIFY(w.field->hasFocus());
        QTest::keyClick(w.field, Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        QVERIFY(!w.field->isEditing());
        // Sizes can't be negative, so a sum of 0 proves that none of the three signals fired.
        QCOMPARE(w.submitted.size() + w.escapedWhenEmpty.size() + w.movedDown.size(), 0);
    }

    void downWithAModifierStaysInTheField_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("shift") << int(Qt::ShiftModifier);
        QTest::newRow("control") << int(Qt::ControlModifier);
        QTest::newRow("alt") << int(Qt::AltModifier);
    }
    // Only a bare Down leaves the field; with Shift, Control or Alt the focus, the text and the
    // signal count must stay as they were.
    void downWithAModifierStaysInTheField() {
        QFETCH(int, modifiers);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTest::keyClicks(w.field, QStringLiteral("budget"));
        QTest::keyClick(w.field, Qt::Key_Down, Qt::KeyboardModifiers(modifiers));
        QVERIFY(w.field->hasFocus());
        QVERIFY(w.field->isEditing());
        QCOMPARE(w.field->text(), QStringLiteral("budget"));
        QCOMPARE(w.movedDown.size(), 0);
    }

    void aFocusRequestFocusesSelectsAllAndReportsEditing() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.other->setFocus();
        // Filled by code while the other edit was asked to take the focus, so the selection
        // checked below can only come from the focus request.
        w.field->updateText(QStringLiteral("quarterly"));
        w.field->requestFocus();
        // Taken on the next turn, not inside the request.
        QVERIFY(!w.field->hasFocus());
        // The retry runs the event loop, which lets the postponed request take effect.
        QTRY_VERIFY(w.field->hasFocus());
        QCOMPARE(w.field->selectedText(), QStringLiteral("quarterly"));
        QVERIFY(w.field->isEditing());
    }

    // Reached by Tab or by a click, the field wears the ring; it goes when the keyboard leaves.
    void theFieldShowsTheRingWhileItHasTheKeyboard() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.other->setFocus(Qt::TabFocusReason);
        // Taken without the focus, as the baseline for finding the ring and for proving below that
        // no pixel of it remains.
        const QImage unfocused = w.field->grab().toImage();
        QTest::mouseClick(w.field, Qt::LeftButton);
        QVERIFY(w.field->hasFocus());
        const QImage focused = w.field->grab().toImage();
        QVERIFY(FocusRingPixels::showsTheRing(unfocused, focused, FocusRing::color()));
        w.other->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.field->grab().toImage(), unfocused);
    }

    void anEqualTextIsNotWrittenAgain() {
        Window w;
        w.field->updateText(QStringLiteral("notes"));
        // Writing a line edit's text moves the cursor to the end, here 5. A cursor still at 2
        // after the second update shows that the equal text was not written.
        w.field->setCursorPosition(2);
        QSignalSpy changed(w.field, &QLineEdit::textChanged);
        w.field->updateText(QStringLiteral("notes"));
        QCOMPARE(w.field->cursorPosition(), 2);
        QCOMPARE(changed.size(), 0);
        // A different text does get through, so the silence above is not caused by a spy that
        // hears nothing.
        w.field->updateText(QStringLiteral("other"));
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_MAIN(tst_ToolbarSearchField)
#include "tst_ToolbarSearchField.moc"

#include "MeetingScreenFixture.h"

#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/NotesEditor.h"
#include "ui/meeting/NotesTabSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

Q_DECLARE_METATYPE(NotesTab)

// The meeting screen by keyboard: the tab switch keeps the keyboard while its
// arrows choose a tab, and Ctrl+Tab leaves the notes editor, where Tab types.
class tst_MeetingScreenKeys : public MeetingScreenTestCase {
    Q_OBJECT
private:
    static QList<QPushButton*> segments(MeetingView& view) { return view.tabSwitch().findChildren<QPushButton*>(); }

private slots:
    void theArrowsChooseATabAndTheKeyboardStaysOnTheSwitch() {
        const Note note = fixture->storeNote("Arrows");
        auto view = fixture->open(note);
        show(*view);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        const auto buttons = segments(*view);
        QCOMPARE(buttons.size(), 3);
        buttons[0]->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(buttons[0]->hasFocus());
        for (const auto& [index, tab] : {std::pair{1, NotesTab::myNotes}, std::pair{2, NotesTab::aiSummary},
                                         std::pair{1, NotesTab::myNotes}}) {
            const bool right = index > segments(*view).indexOf(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), right ? Qt::Key_Right : Qt::Key_Left);
            QTRY_COMPARE(view->selectedNotesTab(), tab);
            // The editor shown does not take the keyboard, on this turn or the next.
            QTest::qWait(50);
            QVERIFY2(segments(*view)[index]->hasFocus(),
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        }
    }

    void ctrlTabLeavesTheNotesEditorWhereTabTypes_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+Tab") << Qt::KeyboardModifiers(Qt::ControlModifier) << int(Qt::Key_Tab);
        QTest::newRow("Ctrl+Shift+Tab") << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                        << int(Qt::Key_Backtab);
    }
    void ctrlTabLeavesTheNotesEditorWhereTabTypes() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, key);
        const Note note = fixture->storeNote("Tabs");
        auto view = fixture->open(note);
        show(*view);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setSelectedNotesTab(NotesTab::myNotes);
        MarkdownEditorView& editor = view->myNotesEditor().view();
        editor.setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(editor.hasFocus());
        QTest::keyClick(&editor, Qt::Key_Tab);
        QVERIFY(editor.hasFocus());
        QCOMPARE(editor.toPlainText(), QStringLiteral("\t"));
        QTest::keyClick(&editor, Qt::Key(key), modifiers);
        QVERIFY(!editor.hasFocus());
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(editor.toPlainText(), QStringLiteral("\t"));
    }
};

QTEST_MAIN(tst_MeetingScreenKeys)
#include "tst_MeetingScreenKeys.moc"

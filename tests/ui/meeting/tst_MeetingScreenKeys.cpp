/*
 * Drives a MeetingView, opened on a stored note, with simulated key presses and checks where the
 * keyboard focus ends up. Each test shows the view and waits until its window is active before it
 * relies on focus, because Qt gives a widget the focus only in the active window. The ring test
 * also stores text for all three tabs and overrides the shared colour scheme, which it sets back
 * before it judges the result.
 */
#include "MeetingScreenFixture.h"

#include "support/FocusRingPixels.h"
#include "ui/components/Appearance.h"
#include "ui/components/FocusRing.h"
#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/NotesEditor.h"
#include "ui/meeting/NotesTabSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

Q_DECLARE_METATYPE(NotesTab)

// The meeting screen by keyboard: the tab switch keeps the keyboard while its
// arrows choose a tab, Ctrl+Tab leaves the notes editor, where Tab types, and
// every stop shows the focus ring.
class tst_MeetingScreenKeys : public MeetingScreenTestCase {
    Q_OBJECT
private:
    // The arrow test relies on the order found here: index 1 is My Notes and index 2 is AI
    // Summary.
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
        // Each step picks its arrow by comparing the wanted index with the focused segment's.
        // Focus starts on 0, so 1 takes Right, 2 takes Right again, and the last 1, now below 2,
        // takes Left. The steps build on each other: a segment that lost the focus would upset the
        // next one.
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
        // Qt reports Tab with Shift held as Key_Backtab, so this row sends that key with both
        // modifiers.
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
        // The note was stored without notes, so the one tab just typed is the whole text.
        QCOMPARE(editor.toPlainText(), QStringLiteral("\t"));
        QTest::keyClick(&editor, Qt::Key(key), modifiers);
        QVERIFY(!editor.hasFocus());
        // The focus went to another widget rather than nowhere, and the unchanged text below shows
        // that the shortcut was not typed as well.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(editor.toPlainText(), QStringLiteral("\t"));
    }

    // A meeting with a transcript, notes and a summary, walked with Tab on
    // each of its tabs: each stop shows the ring, light and dark.
    void everyStopShowsTheRing_data() {
        QTest::addColumn<NotesTab>("tab");
        QTest::addColumn<Appearance::Scheme>("scheme");
        // Three tabs times two schemes make six rows, from "Transcript, light" to "AI Summary,
        // dark".
        for (const auto& [name, tab] : {std::pair{"Transcript", NotesTab::transcript},
                                        std::pair{"My Notes", NotesTab::myNotes},
                                        std::pair{"AI Summary", NotesTab::aiSummary}})
            for (auto scheme : {Appearance::Scheme::light, Appearance::Scheme::dark})
                QTest::addRow("%s, %s", name, scheme == Appearance::Scheme::light ? "light" : "dark") << tab << scheme;
    }
    void everyStopShowsTheRing() {
        QFETCH(NotesTab, tab);
        QFETCH(Appearance::Scheme, scheme);
        Appearance::shared().overrideScheme(scheme);
        Note note = fixture->storeNote("Stops", "My own notes", "## Summary\nDone.");
        note.rawTranscript = QStringLiteral("We agreed on the plan.");
        // The transcript was set on this copy alone, so it is saved, and the write waited for,
        // before the view opens.
        fixture->bed.store.notifier().saveNote(note, true);
        fixture->bed.store.notifier().waitForPendingWrites();
        auto view = fixture->open(note);
        show(*view);
        view->setSelectedNotesTab(tab);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        const QStringList faults = FocusRingPixels::stopsWithoutRing(FocusRing::color());
        // Set back before the check: QVERIFY2 returns from the test on failure, which would leave
        // the dark scheme on for later tests.
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u", ")));
    }
};

QTEST_MAIN(tst_MeetingScreenKeys)
#include "tst_MeetingScreenKeys.moc"

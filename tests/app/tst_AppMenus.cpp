/*
 * Puts the application's menus on a plain QMainWindow, without an AppController, and checks their
 * texts, keys, enabled states and effects. init makes a new navigation state, meeting list, window
 * and AppMenus for a case, while the testbed with its store, recorder and session is shared.
 * Opening the main window and quitting are replaced by counters. Cases change the state the menus
 * watch, directly or by running a meeting, then press keys on the window or trigger items, and a
 * CommandSpy collects what was posted.
 */
#include "AppTestbed.h"
#include "MenuBarPixels.h"

#include "app/AppMenus.h"
#include "ui/navigation/NavigationState.h"
#include "ui/settings/SettingsPane.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using Tab = Sidebar::NavigationItem;

// Every menu item: where it is, its key, when it is enabled and what it does.
class tst_AppMenus : public QObject {
    Q_OBJECT
private:
    // Members are destroyed from the last to the first, so the window and its menus go before the
    // list, the navigation state and the testbed they were built on.
    std::unique_ptr<AppTestbed> m_bed;
    std::unique_ptr<NavigationState> m_navigation;
    std::unique_ptr<MeetingsViewModel> m_list;
    std::unique_ptr<QMainWindow> m_window;
    // Owned by m_window, its parent, and deleted with it. The pointer is good from init until
    // cleanup resets the window.
    AppMenus* m_menus = nullptr;
    int m_windowOpenings = 0;
    int m_quits = 0;

    RecordingViewModel& session() { return m_bed->session(); }
    // Looked up by the plain text, without the & that marks the underlined letter: "Stop" finds
    // the item shown as "St&op".
    QAction* item(const QString& text) {
        QAction* action = m_menus->action(text);
        // Ends the whole run with the name of the item, since callers use the result without a
        // check.
        if (!action)
            qFatal("no menu item %s", qPrintable(text));
        return action;
    }
    // Alt pressed and released alone, as a keyboard sends it.
    static void pressAlt(QWidget* target) {
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(target, Qt::Key_Alt);
    }
    // Waits for the write, so the note is in the store on return. The id the note got when it was
    // made is what callers use to select, present and delete it.
    Note storeNote() {
        Note note;
        note.title = QStringLiteral("Planning");
        m_bed->meeting.store.notifier().saveNote(note, true);
        m_bed->meeting.store.notifier().waitForPendingWrites();
        return note;
    }

private slots:
    void initTestCase() {
        m_bed = std::make_unique<AppTestbed>();
        // The answer the fake server gives to a chat request.
        // generateNotesFinishesAPausedMeetingWithNotes compares the stored notes with this very
        // text, so the two change together.
        m_bed->meeting.server.script(QStringLiteral("/v1/chat/completions"),
                                     FakeOpenAIServer::chatContent(QStringLiteral("# Notes\n\n- decided")));
    }

    void init() {
        m_navigation = std::make_unique<NavigationState>();
        m_list = std::make_unique<MeetingsViewModel>(m_bed->meeting.store.notifier());
        m_window = std::make_unique<QMainWindow>();
        m_windowOpenings = m_quits = 0;
        // The menus get references to the state made above, so those objects must exist first and
        // stay until the window is gone.
        m_menus = new AppMenus(*m_window->menuBar(),
                               {.navigationState = *m_navigation,
                                .recordingManager = *m_bed->meeting.manager,
                                .session = session(),
                                .viewModel = *m_list,
                                .commandBus = NotificationCenter::defaultCenter(),
                                .defaults = UserDefaults::standard(),
                                .openMainWindow = [this] { ++m_windowOpenings; },
                                .quit = [this] { ++m_quits; }},
                               m_window.get());
        m_window->setCentralWidget(new QWidget);
        m_window->show();
        m_window->activateWindow();
        // Keys sent to the window trigger its shortcuts only while it is the active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() {
        m_bed->finishAnyMeeting();
        // Belongs to the shared session, so a case that failed before clearing it would leave
        // Quick Note off for the next one.
        session().isStartingMeeting = false;
        // The window goes before the objects its menus refer to.
        m_window.reset();
        m_list.reset();
        m_navigation.reset();
    }

    void theMenusAndTheirItems() {
        QStringList menus;
        QStringList items;
        // Walks the bar in order and flattens the menus into one list, so an item that moves to
        // another place fails as surely as a changed text or key. Each entry is the text, a space
        // and the shortcut: "&Back Ctrl+[". An item without a shortcut keeps the trailing space,
        // as "&Delete " does, and a separator is "-".
        for (QAction* menu : m_window->menuBar()->actions()) {
            menus << menu->text();
            for (QAction* action : menu->menu()->actions())
                items << (action->isSeparator() ? QStringLiteral("-")
                                                : action->text() + QLatin1Char(' ') +
                                                      action->shortcut().toString(QKeySequence::PortableText));
        }
        QCOMPARE(menus, QStringList({"&BrindleQuorum", "&File", "&Meeting", "&Go", "&Recording"}));
        QCOMPARE(items, QStringList({"&Settings... Ctrl+,", "-", "&Quit BrindleQuorum Ctrl+Q", "&Quick Note Ctrl+N",
                                     "Select &All ", "&Open Ctrl+O", "&Delete ", "&Back Ctrl+[", "&Forward Ctrl+]",
                                     "&Start Ctrl+R", "St&op Ctrl+S", "-", "Toggle &Transcript Ctrl+T", "-",
                                     "&Generate Notes Ctrl+G"}));
    }

    // Each menu, and each item within its menu, has a letter of its own.
    void everyMenuAndItemHasAnUnderlinedLetterOfItsOwn() {
        // Returns an empty list when the letters are fine, or else one entry naming the first item
        // at fault, so a failed comparison says what to change.
        const auto letters = [](const QList<QAction*>& actions) {
            QStringList found;
            for (QAction* action : actions) {
                if (action->isSeparator())
                    continue;
                // Turns the marked letter into its key: "St&op" gives Alt+O. Within Recording, S
                // is already taken by "&Start".
                const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
                if (mnemonic.isEmpty())
                    return QStringList{action->text() + QStringLiteral(" has none")};
                if (found.contains(mnemonic.toString()))
                    return QStringList{action->text() + QStringLiteral(" repeats ") + mnemonic.toString()};
                found << mnemonic.toString();
            }
            return QStringList{};
        };
        QCOMPARE(letters(m_window->menuBar()->actions()), QStringList());
        // Checked menu by menu, because a letter may come back in another menu: O marks both
        // "&Open" in File and "St&op" in Recording.
        for (QAction* menu : m_window->menuBar()->actions())
            QCOMPARE(letters(menu->menu()->actions()), QStringList());
    }

    void theKeyboardOpensTheMenus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("menu");
        // F10 goes to the first menu on the bar, whatever its letter.
        QTest::newRow("F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::NoModifier) << "&BrindleQuorum";
        QTest::newRow("Alt+F") << int(Qt::Key_F) << Qt::KeyboardModifiers(Qt::AltModifier) << "&File";
        QTest::newRow("Alt+R") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::AltModifier) << "&Recording";
    }
    void theKeyboardOpensTheMenus() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, menu);
        QTest::keyClick(m_window.get(), Qt::Key(key), modifiers);
        QMenu* open = nullptr;
        // The assignment sits inside the macro so that it is repeated on each try. The extra
        // parentheses mark it as meant, and leave the menu in open for the checks below.
        QTRY_VERIFY((open = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QCOMPARE(open->title(), menu);
        // An open popup takes the keyboard, so it is closed before the case ends.
        QTest::keyClick(open, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    // Alt alone puts the keyboard on the menu bar's first menu, drawn
    // highlighted; Left and Right move the highlight, Down and Return open
    // the menu, and Escape, or Alt again, leaves the bar and gives the
    // keyboard back to the control that had it.
    void altAloneTakesTheMenuBar_data() {
        QTest::addColumn<int>("leaveKey");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Alt") << int(Qt::Key_Alt);
    }
    void altAloneTakesTheMenuBar() {
        QFETCH(int, leaveKey);
        auto* field = new QLineEdit;
        // Something that can hold the focus is needed here, to see the keyboard come back to it at
        // the end. The window owns the field and replaces the plain widget from init.
        m_window->setCentralWidget(field);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QMenuBar* bar = m_window->menuBar();
        const QList<QAction*> menus = bar->actions();
        QVERIFY(!bar->activeAction());
        // The bar's active action and what it draws are checked side by side throughout: a menu
        // could be active without looking so.
        QCOMPARE(highlightedMenus(*bar), QList<QAction*>());
        // Sent to the field, because that is where a real Alt press arrives while the user is
        // typing.
        pressAlt(field);
        QTRY_COMPARE(bar->activeAction(), menus.first());
        // From here on the keys are sent to the bar, which now has the focus.
        QCOMPARE(QApplication::focusWidget(), bar);
        QCOMPARE(highlightedMenus(*bar), QList<QAction*>{menus.first()});

        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->activeAction(), menus.at(1));
        QCOMPARE(highlightedMenus(*bar), QList<QAction*>{menus.at(1)});
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(highlightedMenus(*bar), QList<QAction*>{menus.first()});

        // Both keys must open the same menu. Escape closes just the popup, so the second round
        // starts from the same state as the first, with the first title highlighted.
        for (const Qt::Key open : {Qt::Key_Down, Qt::Key_Return}) {
            QTest::keyClick(bar, open);
            QMenu* shown = nullptr;
            QTRY_VERIFY((shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
            QCOMPARE(shown, menus.first()->menu());
            QTest::keyClick(shown, Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            // Out of the menu, the keyboard is on its title again.
            QCOMPARE(highlightedMenus(*bar), QList<QAction*>{menus.first()});
        }

        if (leaveKey == Qt::Key_Alt)
            pressAlt(bar);
        else
            QTest::keyClick(bar, Qt::Key(leaveKey));
        QTRY_VERIFY(!bar->activeAction());
        // Going back to the field is a separate step from clearing the bar's active action, so it
        // has a wait of its own.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(highlightedMenus(*bar), QList<QAction*>());
    }

    void itemsThatAlwaysPostTheirCommand_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("posted");
        QTest::newRow("Back") << QStringLiteral("Back") << int(Qt::Key_BracketLeft) << CommandNames::GoBackCommand;
        QTest::newRow("Forward") << QStringLiteral("Forward") << int(Qt::Key_BracketRight)
                                 << CommandNames::GoForwardCommand;
        // The item posts even though no meeting could be started from this bare window: the spy is
        // what receives the command here.
        QTest::newRow("Start") << QStringLiteral("Start") << int(Qt::Key_R) << CommandNames::StartRecordingCommand;
    }
    void itemsThatAlwaysPostTheirCommand() {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, posted);
        CommandSpy spy({posted});
        // Enabled with no meeting and no history: the observers decide.
        QVERIFY(item(text)->isEnabled());
        item(text)->trigger();
        // The item is used twice, once by trigger and once by its shortcut, so exactly two posts
        // are expected. A shortcut bound to something else would leave one.
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(spy.names(), QStringList({posted, posted}));
        QVERIFY(spy.posted.first().userInfo.isEmpty());
    }

    // Stop is there to stop the meeting that records, paused or not; with
    // none, the item is off and Ctrl+S posts nothing.
    void stopIsOnExactlyWhileAMeetingRecords() {
        CommandSpy spy({CommandNames::StopRecordingCommand});
        QVERIFY(!item(QStringLiteral("Stop"))->isEnabled());
        // A disabled action's shortcut does nothing, so the key alone shows the state is honoured.
        QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(spy.posted.isEmpty());
        const auto id = m_bed->meeting.start();
        QVERIFY(id);
        QVERIFY(m_bed->meeting.begin());
        QTRY_VERIFY(item(QStringLiteral("Stop"))->isEnabled());
        session().pauseRecording();
        QTRY_VERIFY(session().isPaused());
        // Handles whatever the pause has queued, so an update that wrongly turned the item off
        // would be seen by the next check.
        QCoreApplication::processEvents();
        QVERIFY(item(QStringLiteral("Stop"))->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(spy.names(), QStringList{CommandNames::StopRecordingCommand});
        session().finishMeeting(false);
        // The item goes off while the meeting is still being finished, before its id is cleared,
        // and must still be off once that is over.
        QTRY_VERIFY(!item(QStringLiteral("Stop"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!session().activeMeetingNoteId(), 30000);
        QVERIFY(!item(QStringLiteral("Stop"))->isEnabled());
        // The store is shared: theMeetingItemsFollowTheList expects the list to hold one meeting,
        // so a leftover note would break its count.
        m_bed->meeting.store.notifier().deleteNote(*id);
        m_bed->meeting.store.notifier().waitForPendingWrites();
    }

    // Toggle Transcript is answered by the running meeting, or by a stored
    // meeting's screen (its Transcript tab): with neither, the item is off and
    // Ctrl+T posts nothing.
    void toggleTranscriptIsOnWhileSomethingAnswers() {
        QAction* toggle = item(QStringLiteral("Toggle Transcript"));
        CommandSpy spy({CommandNames::ToggleTranscriptCommand});
        QVERIFY(!toggle->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(spy.posted.isEmpty());

        const Note stored = storeNote();
        // Stands in for a meeting's screen, which this window does not have; the menus watch only
        // the navigation state.
        m_navigation->presentedMeetingID = stored.id;
        QTRY_VERIFY(toggle->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(spy.names(), QStringList{CommandNames::ToggleTranscriptCommand});
        m_navigation->presentedMeetingID = std::nullopt;
        QTRY_VERIFY(!toggle->isEnabled());

        const auto id = m_bed->meeting.start();
        QVERIFY(id);
        QVERIFY(m_bed->meeting.begin());
        // No meeting is presented at this point, so the running one is what turns the item on.
        QTRY_VERIFY(toggle->isEnabled());
        // The running meeting's own screen: its bar answers.
        m_navigation->presentedMeetingID = id;
        QCoreApplication::processEvents();
        QVERIFY(toggle->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier);
        // One post from the stored meeting and one from the running meeting. The first Ctrl+T,
        // with nothing to answer it, added none.
        QCOMPARE(spy.posted.size(), 2);
        session().finishMeeting(false);
        QTRY_VERIFY_WITH_TIMEOUT(!session().activeMeetingNoteId(), 30000);
        // Finished, the meeting on screen is a stored one.
        QTRY_VERIFY(toggle->isEnabled());
        // With the meeting over and nothing presented, neither reason for the item is left.
        m_navigation->presentedMeetingID = std::nullopt;
        QTRY_VERIFY(!toggle->isEnabled());
        for (const QUuid& note : {stored.id, *id})
            m_bed->meeting.store.notifier().deleteNote(note);
        m_bed->meeting.store.notifier().waitForPendingWrites();
    }

    void quickNoteIsOffWhileAMeetingRunsOrStarts_data() {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("starting");
        QTest::newRow("recording") << true << false;
        QTest::newRow("starting") << false << true;
        // Either flag is enough to turn the item off, and both together must not cancel out.
        QTest::newRow("both") << true << true;
    }
    void quickNoteIsOffWhileAMeetingRunsOrStarts() {
        QFETCH(bool, recording);
        QFETCH(bool, starting);
        CommandSpy spy({CommandNames::StartNewRecording});
        QVERIFY(item(QStringLiteral("Quick Note"))->isEnabled());
        // The two flags are set by hand, without a recording, so that each can be tried without
        // the other.
        m_bed->meeting.manager->isRecording = recording;
        session().isStartingMeeting = starting;
        // Read with no wait: the item has to follow the flag at once, or a quick second Ctrl+N
        // could ask for another meeting.
        QVERIFY(!item(QStringLiteral("Quick Note"))->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
        // Time for a command the shortcut must not post.
        QTest::qWait(20);
        QVERIFY(spy.posted.isEmpty());
        m_bed->meeting.manager->isRecording = false;
        session().isStartingMeeting = false;
        // Enabled again at once, without any other event.
        QVERIFY(item(QStringLiteral("Quick Note"))->isEnabled());
    }

    void quickNoteOpensTheWindowOnMeetingsThenAsksForARecording() {
        CommandSpy spy({CommandNames::StartNewRecording});
        // Starts on another tab, so the change to Meetings is the item's doing.
        m_navigation->selectedSidebarItem = Tab::settings;
        QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
        // The window and the tab are dealt with during the key press itself; the command alone
        // comes later.
        QCOMPARE(m_windowOpenings, 1);
        QCOMPARE(m_navigation->selectedSidebarItem(), Tab::meetings);
        // Posted on a later turn, after the window is up.
        QVERIFY(spy.posted.isEmpty());
        QTRY_COMPARE(spy.names(), QStringList{CommandNames::StartNewRecording});
    }

    void settingsAlwaysAsksForTheGeneralPane() {
        CommandSpy spy({CommandNames::SettingsPaneRequested});
        // An earlier request for another pane is left in the defaults on purpose: the item must
        // replace it with "general".
        UserDefaults::standard().set(QStringLiteral("requestedSettingsPane"), QStringLiteral("ai"));
        QTest::keyClick(m_window.get(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(m_windowOpenings, 1);
        QVERIFY(spy.posted.isEmpty());
        QTRY_COMPARE(spy.posted.size(), 1);
        QCOMPARE(spy.posted.first().userInfo.value(CommandNames::objectKey).toString(), QStringLiteral("general"));
        // The pane travels two ways, in the posted command and in the stored key, and both must
        // name the same one.
        QCOMPARE(UserDefaults::standard().string(QStringLiteral("requestedSettingsPane")),
                 std::optional(QStringLiteral("general")));
    }

    void quitEndsTheApplication() {
        QTest::keyClick(m_window.get(), Qt::Key_Q, Qt::ControlModifier);
        // The counter shows the quit callback ran once; the test process itself goes on.
        QCOMPARE(m_quits, 1);
    }

    void theMeetingItemsFollowTheList() {
        CommandSpy spy({CommandNames::OpenSelectedMeetings, CommandNames::DeleteSelectedMeetings});
        const Note note = storeNote();
        // The list learns of the note through the store's notifier on a later turn, so its size is
        // waited for.
        QTRY_COMPARE(m_list->meetings().size(), qsizetype(1));
        // Gives the states in the order Select All, Open, Delete. {true, false, false} therefore
        // means a list that can be selected from but has no selection yet.
        const auto enabled = [this] {
            return QList<bool>{item(QStringLiteral("Select All"))->isEnabled(), item(QStringLiteral("Open"))->isEnabled(),
                               item(QStringLiteral("Delete"))->isEnabled()};
        };
        // A hidden or unfocused list enables none of them, Ctrl+O included.
        QCOMPARE(enabled(), QList<bool>({false, false, false}));
        m_list->selectMeeting(note.id);
        // Nothing is checked right here. The final comparison expects a single
        // OpenSelectedMeetings, so a post caused by this key would show up there as a second one.
        QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
        m_list->isListVisible = true;
        // Being visible is not enough; the list has to hold the focus too.
        QTRY_COMPARE(enabled(), QList<bool>({false, false, false}));
        m_list->isListFocused = true;
        QTRY_COMPARE(enabled(), QList<bool>({true, true, true}));
        m_list->clearSelection();
        // Select All needs just the focused list, while Open and Delete also need a selection.
        QTRY_COMPARE(enabled(), QList<bool>({true, false, false}));
        item(QStringLiteral("Select All"))->trigger();
        QCOMPARE(m_list->selectedMeetingIDs(), QSet<QUuid>{note.id});
        QTRY_COMPARE(enabled(), QList<bool>({true, true, true}));
        QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
        item(QStringLiteral("Delete"))->trigger();
        // One Open from the second Ctrl+O, then one Delete, in that order. The commands are only
        // recorded, so the note is still in the store and is removed below.
        QCOMPARE(spy.names(), QStringList({CommandNames::OpenSelectedMeetings, CommandNames::DeleteSelectedMeetings}));
        m_list->isListFocused = false;
        // Losing the focus turns all three off, although the meeting is still selected.
        QTRY_COMPARE(enabled(), QList<bool>({false, false, false}));
        m_bed->meeting.store.notifier().deleteNote(note.id);
        m_bed->meeting.store.notifier().waitForPendingWrites();
    }

    // The item is enabled exactly while the floating bar's Generate button is:
    // not while the meeting records, only once it is paused.
    void generateNotesFinishesAPausedMeetingWithNotes() {
        QVERIFY(!item(QStringLiteral("Generate Notes"))->isEnabled());
        const auto id = m_bed->meeting.start();
        QVERIFY(id);
        QVERIFY(m_bed->meeting.begin());
        QTRY_VERIFY(session().isRecording());
        // Lets pending updates reach the menus, so the check below does not pass merely because
        // the item has not caught up yet.
        QCoreApplication::processEvents();
        QVERIFY(!item(QStringLiteral("Generate Notes"))->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(session().isRecording());
        // Ctrl+G must not have begun to finish the meeting in any way: it still records, and
        // neither the transcription wait nor the summary has started.
        QVERIFY(!session().isWaitingForTranscription() && !session().isGeneratingAISummary());

        session().pauseRecording();
        QTRY_VERIFY(session().isPaused());
        QTRY_VERIFY(item(QStringLiteral("Generate Notes"))->isEnabled());
        session().resumeRecording();
        // The item follows the pause in both directions, so resuming has to turn it off again.
        QTRY_VERIFY(!item(QStringLiteral("Generate Notes"))->isEnabled());
        session().pauseRecording();
        QTRY_VERIFY(item(QStringLiteral("Generate Notes"))->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_G, Qt::ControlModifier);
        // Off as soon as the finish is under way, so a second Ctrl+G cannot ask for the notes
        // twice.
        QTRY_VERIFY(!item(QStringLiteral("Generate Notes"))->isEnabled());
        // The meeting stays active until its transcription and its notes are done, hence the long
        // limit. The stored note is read only afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(!session().activeMeetingNoteId(), 30000);
        QCOMPARE(m_bed->meeting.storedNote(*id)->formattedNotes, QStringLiteral("# Notes\n\n- decided"));
    }
};

QTEST_MAIN(tst_AppMenus)
#include "tst_AppMenus.moc"

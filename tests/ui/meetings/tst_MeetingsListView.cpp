/*
 * Runs the whole list screen in a window over a stored set of meetings, with the recording state,
 * navigation and command center in the test's hands. A test changes one of these or sends real key
 * and mouse events, lets the event loop settle, and then reads the page, the rows, the selection
 * or the commands posted. Typed searches wait on the testbed's manual clock, whereas hits and
 * excerpts come back from the store in their own time. That is why a search is first awaited
 * through isSearching and then settled before the rows are read.
 */
#include "MeetingsListTestbed.h"

#include "platform/CommandNames.h"
#include "ui/components/Toast.h"
#include "ui/meetings/MeetingsListSearch.h"
#include "ui/meetings/MeetingsSearchCommandOverride.h"

#include <QPushButton>
#include <QStackedWidget>

using namespace std::chrono_literals;
using Content = MeetingsListView::Content;
Q_DECLARE_METATYPE(Content)

// The meetings list screen: what it shows, its toolbar, its search, and how it
// opens meetings and follows the recording.
class tst_MeetingsListView : public QObject {
    Q_OBJECT
    // "Meeting 0" (newest) to "Meeting <count - 1>", each with the transcript "transcript of <its name>".
    static QStringList manyMeetings(int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("Meeting %1").arg(i));
        return names;
    }

private slots:
    void searchFieldWidth_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("fieldWidth");
        // The table fits the screen width less 312, held between 320 and 760: 1000 - 312 = 688.
        QTest::newRow("1000") << 1000 << 688;
        QTest::newRow("500 keeps the minimum") << 500 << 320;
        // The minimum wins even over the screen itself: 200 - 312 is negative, and the field still
        // gets 320.
        QTest::newRow("200 keeps the minimum") << 200 << 320;
        QTest::newRow("1200 keeps the maximum") << 1200 << 760;
        // The first width to reach the upper bound without being cut: 1072 - 312 = 760 exactly.
        QTest::newRow("1072 reaches the maximum") << 1072 << 760;
    }
    void searchFieldWidth() {
        QFETCH(int, screenWidth);
        QFETCH(int, fieldWidth);
        QCOMPARE(MeetingsListView::searchFieldWidth(screenWidth), fieldWidth);
    }

    void searchFieldTakesTheRuleWidth() {
        MeetingsListTestbed bed({"a"});
        bed.show();
        bed.window->resize(1000, 600);
        MeetingsListTestbed::settle();
        // The rule is fed the list's own width, not the 1000 given to the window, since the list
        // need not fill the window.
        QCOMPARE(bed.searchField().width(), MeetingsListView::searchFieldWidth(bed.list().width()));
    }

    void showsTheStoredMeetingsByDay() {
        MeetingsListTestbed bed({"Alpha", "Beta"});
        bed.show();
        QCOMPARE(bed.list().content(), Content::list);
        const auto& rows = bed.rows().rows();
        // Both meetings fall on one day, so there is one header and two meeting rows.
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(rows.kind(0), MeetingsListModel::RowKind::header);
        QCOMPARE(rows.index(1).data().toString(), QStringLiteral("Alpha"));
        QCOMPARE(rows.index(2).data().toString(), QStringLiteral("Beta"));
        QVERIFY(bed.model->isListVisible.value());
    }

    void anEmptyStoreShowsTheEmptyStateAlsoWhileSearching() {
        MeetingsListTestbed bed;
        bed.show();
        QCOMPARE(bed.list().content(), Content::empty);
        bed.model->search(QStringLiteral("budget"));
        QTRY_VERIFY(!bed.model->isSearching.value());
        // The end of the search and the change of the page are separate steps. Settling lets the
        // screen catch up, or the check could pass on the page shown before.
        MeetingsListTestbed::settle();
        QCOMPARE(bed.list().content(), Content::empty);
    }

    void aSearchWithoutHitsShowsNoResults() {
        MeetingsListTestbed bed({"Alpha"});
        bed.show();
        bed.model->search(QStringLiteral("zebra"));
        // The store does hold a meeting here, which is what separates noResults from the empty
        // page of the test above.
        QTRY_VERIFY(!bed.model->isSearching.value());
        MeetingsListTestbed::settle();
        QCOMPARE(bed.list().content(), Content::noResults);
    }

    void searchShowsFlatRowsWithSnippets() {
        MeetingsListTestbed bed({"Budget review", "Team lunch", "Budget planning"});
        bed.show();
        bed.model->search(QStringLiteral("budget"));
        QTRY_VERIFY(!bed.model->isSearching.value());
        MeetingsListTestbed::settle();
        const auto& rows = bed.rows().rows();
        // Hits are listed without day headers. A header would make this at least three rows.
        QCOMPARE(rows.rowCount(), 2);
        for (int row = 0; row < rows.rowCount(); ++row) {
            QCOMPARE(rows.kind(row), MeetingsListModel::RowKind::searchResult);
            QVERIFY(!rows.index(row).data(MeetingsListModel::SnippetRole).toString().isEmpty());
        }
        QCOMPARE(bed.list().listedMeetingIDs().size(), 2);
    }

    // Three ways for a hit beyond the first batch to come on screen. Each is a separate occasion
    // on which the list has to notice pending rows and ask for their excerpts.
    void laterHitsGetTheirExcerptsOnScreen_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("shown in a tall window") << QStringLiteral("shown");
        QTest::newRow("scrolled to") << QStringLiteral("scrolled");
        QTest::newRow("window grown") << QStringLiteral("grown");
    }
    void laterHitsGetTheirExcerptsOnScreen() {
        QFETCH(QString, how);
        MeetingsListTestbed bed(manyMeetings(DatabaseNotifier::snippetRowsAtOnce + 25));
        const QSize tall(900, 1500);
        if (how == QStringLiteral("shown")) {
            // Here the search precedes the first showing, so no scroll or later resize by the test
            // prompts the ask for excerpts. In the other two cases the hits are listed first and
            // then brought into view.
            bed.model->search(QStringLiteral("transcript:transcript"));
            bed.show(tall);
        } else {
            bed.show();
            bed.model->search(QStringLiteral("transcript:transcript"));
        }
        QTRY_VERIFY(!bed.model->isSearching.value());
        MeetingsListTestbed::settle();
        if (how == QStringLiteral("scrolled"))
            bed.rows().scrollToBottom();
        else if (how == QStringLiteral("grown"))
            bed.window->resize(tall);

        // Every hit on screen shows its excerpt; the later ones never shown still wait for theirs.
        const auto& rows = bed.rows().rows();
        // Works out visibility from the row's rectangle and the viewport, so the checks below do
        // not lean on rowsOnScreen, which is itself under test.
        const auto onScreen = [&bed](int row) {
            return bed.rows().rowRect(bed.rows().rows().idAt(row)).intersects(bed.rows().viewport()->rect());
        };
        // Excerpts arrive from the store some time after the rows appear, so this waits until no
        // visible row is pending.
        QTRY_VERIFY(bed.rows().rowsOnScreen(MeetingsListModel::SnippetsPendingRole).isEmpty());
        int shownLater = 0;
        for (int row = 0; row < rows.rowCount(); ++row) {
            const auto index = rows.index(row);
            const bool pending = index.data(MeetingsListModel::SnippetsPendingRole).toBool();
            if (onScreen(row)) {
                QVERIFY(!pending);
                // Comparing with the row's own title, as in "transcript of Meeting 3", also
                // catches an excerpt that landed on the wrong row.
                QCOMPARE(index.data(MeetingsListModel::SnippetRole).toString(),
                         QStringLiteral("transcript of ") + index.data(Qt::DisplayRole).toString());
                shownLater += row >= DatabaseNotifier::snippetRowsAtOnce;
            } else {
                // Rows out of view show the split of the work: the first batch got excerpts with
                // the search, and later rows stay pending until they are seen.
                QCOMPARE(pending, row >= DatabaseNotifier::snippetRowsAtOnce);
            }
        }
        // Guards against an empty proof: if no later row were on screen, the loop above would pass
        // without having tested a late excerpt.
        QVERIFY(shownLater > 0);

        // The same search run again (as after a change of the stored notes) lists its hits afresh.
        bed.model->search(bed.model->searchQuery.value());
        QTRY_VERIFY(!bed.model->isSearching.value());
        MeetingsListTestbed::settle();
        QTRY_VERIFY(bed.rows().rowsOnScreen(MeetingsListModel::SnippetsPendingRole).isEmpty());
    }

    void aHitOnScreenAsksForItsExcerptsOnce() {
        MeetingsListTestbed bed(manyMeetings(DatabaseNotifier::snippetRowsAtOnce + 25));
        bed.show();
        bed.model->search(QStringLiteral("transcript:transcript"));
        QTRY_VERIFY(!bed.model->isSearching.value());
        MeetingsListTestbed::settle();
        // The excerpts cannot be made: each row on screen is asked for once, not again on each scroll.
        StoreFixtures::execute(bed.store.path(), {"DROP TABLE notes_fts;"});
        int errors = 0;
        auto counting = bed.store.notifier().error.subscribe([&errors](const std::optional<Error>& error) {
            errors += error.has_value();
        });
        // Subscribing may have reported an error state already, so counting starts here.
        errors = 0;
        bed.rows().scrollToBottom();
        QTRY_COMPARE(errors, 1);
        // A failed ask leaves its rows pending. They are kept to compare with the end of the test,
        // when the same rows are on screen again.
        const auto asked = bed.rows().rowsOnScreen(MeetingsListModel::SnippetsPendingRole);
        QVERIFY(!asked.isEmpty());
        // Going away and back twice brings the same rows on screen again, which would repeat the
        // failing ask if the list did not remember it.
        for (int pass = 0; pass < 2; ++pass) {
            bed.rows().scrollToTop();
            MeetingsListTestbed::settle();
            bed.rows().scrollToBottom();
            MeetingsListTestbed::settle();
        }
        bed.store.manager().checkIntegrity(); // the store's queue has run whatever was asked
        MeetingsListTestbed::settle();
        QCOMPARE(errors, 1);
        QCOMPARE(bed.rows().rowsOnScreen(MeetingsListModel::SnippetsPendingRole), asked);
    }

    void theOverlayShowsOverTheListWhileSearching() {
        MeetingsListTestbed bed({"Budget review", "Team lunch"});
        bed.show();
        auto* overlay = bed.list().findChild<QWidget*>(QStringLiteral("loadingOverlay"));
        QVERIFY(!overlay->isVisible());
        // The day rows stay under the spinner until the hits arrive.
        bed.model->search(QStringLiteral("budget"));
        MeetingsListTestbed::settle();
        // The store may have answered during the settling, so the state in between is checked only
        // if the search is still running. The wait below holds in both cases.
        if (bed.model->isSearching.value()) {
            QVERIFY(overlay->isVisible());
            QCOMPARE(bed.rows().rows().kind(0), MeetingsListModel::RowKind::header);
        }
        QTRY_COMPARE(bed.rows().rows().kind(0), MeetingsListModel::RowKind::searchResult);
        // Setting the flag by hand makes the overlay check independent of how fast the store
        // answers.
        bed.model->isSearching = true;
        MeetingsListTestbed::settle();
        QVERIFY(overlay->isVisible());
        bed.model->isSearching = false;
        MeetingsListTestbed::settle();
        QVERIFY(!overlay->isVisible());
        // A reload over a shown list, too.
        bed.model->isLoading = true;
        MeetingsListTestbed::settle();
        QVERIFY(overlay->isVisible());
        // Loading over rows already shown keeps the list page and adds the spinner, in place of
        // switching to the loading page.
        QCOMPARE(bed.list().content(), Content::list);
    }

    void aBurstOfTypingSearchesOnce() {
        MeetingsListTestbed bed({"Budget review", "Team lunch"});
        bed.show();
        QStringList queries;
        auto counting = bed.model->searchQuery.subscribe([&queries](const QString& q) { queries.append(q); });
        // Removes the query reported on subscribing, so that isEmpty() below speaks of the typing
        // alone.
        queries.clear();
        for (const QChar letter : QStringLiteral("budget ")) {
            QTest::keyClicks(&bed.searchField(), QString(letter));
            bed.clock.advance(20ms);
        }
        // Each of the seven keys is followed by 20 ms, so the last falls at 120 and the clock
        // stands at 140. Its pause has 20 ms less than debounce to go, and this stops 1 ms short.
        // By then the pause of "budget" without the blank is over too, and it searched nothing
        // because the text had changed.
        bed.clock.advance(MeetingsListSearch::debounce - 21ms);
        QVERIFY(queries.isEmpty());
        bed.clock.advance(1ms);
        QCOMPARE(queries, QStringList({"budget"}));
        // A further second shows that no earlier letter left a search behind.
        bed.clock.advance(1s);
        QCOMPARE(queries, QStringList({"budget"}));
        // The field keeps what was typed.
        QCOMPARE(bed.searchField().text(), QStringLiteral("budget "));
    }

    void returnSearchesAtOnceAndTheDebounceRepeatsIt() {
        MeetingsListTestbed bed({"Budget review", "Team lunch"});
        bed.show();
        QStringList queries;
        auto counting = bed.model->searchQuery.subscribe([&queries](const QString& q) { queries.append(q); });
        queries.clear();
        QTest::keyClicks(&bed.searchField(), QStringLiteral("lunch"));
        // Typing does not move the manual clock, so the pause has not begun to run down when
        // Return searches.
        QTest::keyClick(&bed.searchField(), Qt::Key_Return);
        MeetingsListTestbed::settle();
        QCOMPARE(queries, QStringList({"lunch"}));
        // The full pause is still to come, as no time passed since the last letter. It ends here
        // and repeats the query once; the pauses of the first four letters end as well but no
        // longer match the text.
        bed.clock.advance(MeetingsListSearch::debounce);
        QCOMPARE(queries, QStringList({"lunch", "lunch"}));
        bed.clock.advance(1s);
        QCOMPARE(queries.size(), 2);
    }

    void aPrefixAloneShowsTheFullList() {
        MeetingsListTestbed bed({"Alpha", "Beta"});
        bed.show();
        QTest::keyClicks(&bed.searchField(), QStringLiteral("title:"));
        bed.clock.advance(MeetingsListSearch::debounce);
        MeetingsListTestbed::settle();
        // The empty query means no search, so the day list stays although the field holds text.
        QCOMPARE(bed.model->searchQuery.value(), QString());
        QCOMPARE(bed.searchField().text(), QStringLiteral("title:"));
        QCOMPARE(bed.list().content(), Content::list);
    }

    void escapeClearsTheFieldAndTheSearchAtOnce() {
        MeetingsListTestbed bed({"Alpha", "Beta"});
        bed.show();
        auto& field = bed.searchField();
        field.setFocus();
        QTest::keyClicks(&field, QStringLiteral("alpha"));
        // Return puts the search in force without moving the clock.
        QTest::keyClick(&field, Qt::Key_Return);
        QTRY_COMPARE(bed.rows().rows().rowCount(), 1);
        QTest::keyClick(&field, Qt::Key_Escape);
        QCOMPARE(field.text(), QString());
        MeetingsListTestbed::settle();
        // The clock has not been advanced since the Escape, so clearing by key skips the pause
        // that clearing by typing goes through.
        QCOMPARE(bed.model->searchQuery.value(), QString());
        // One header and two meetings: the day list is back, in place of the single hit.
        QCOMPARE(bed.rows().rows().rowCount(), 3);
        // A second Escape leaves the field for the list.
        QTest::keyClick(&field, Qt::Key_Escape);
        MeetingsListTestbed::settle();
        QCOMPARE(bed.list().focusedTarget(), MeetingsListView::FocusTarget::meetingsList);
        // Moving into the list leaves its first meeting selected.
        QCOMPARE(bed.selection(), QStringLiteral("{Alpha} Alpha Alpha"));
    }

    void aSearchClearedElsewhereEmptiesTheField() {
        MeetingsListTestbed bed({"Alpha", "Beta"});
        bed.show();
        QTest::keyClicks(&bed.searchField(), QStringLiteral("beta"));
        bed.clock.advance(MeetingsListSearch::debounce);
        QCOMPARE(bed.model->searchQuery.value(), QStringLiteral("beta"));
        // Stands for a part of the application other than the field ending the search. The field
        // must follow, or it would show text for a search no longer in force.
        bed.model->search(QString());
        MeetingsListTestbed::settle();
        QCOMPARE(bed.searchField().text(), QString());
    }

    void aNewListShowsTheQueryInForce() {
        MeetingsListTestbed bed({"Alpha", "Beta"});
        // The query is in force before the screen is shown, so the field has to read the current
        // value and cannot rely on hearing of a change.
        bed.model->search(QStringLiteral("beta"));
        bed.show();
        QCOMPARE(bed.searchField().text(), QStringLiteral("beta"));
        QTRY_COMPARE(bed.rows().rows().rowCount(), 1);
    }

    void quickNoteFollowsTheRecording() {
        MeetingsListTestbed bed({"Alpha"});
        bed.show();
        auto* quickNote = bed.list().findChild<QPushButton*>(QStringLiteral("newMeetingButton"));
        QVERIFY(quickNote->isEnabled());
        QCOMPARE(quickNote->toolTip(), QStringLiteral("Start New Meeting"));
        bed.session->isStartingMeeting = true;
        MeetingsListTestbed::settle();
        QVERIFY(!quickNote->isEnabled());
        // The starting flag is dropped before the recording one is raised, so each of them is
        // shown to disable the button by itself.
        bed.session->isStartingMeeting = false;
        bed.manager->isRecording = true;
        MeetingsListTestbed::settle();
        QVERIFY(!quickNote->isEnabled());
        bed.manager->isRecording = false;
        MeetingsListTestbed::settle();
        QVERIFY(quickNote->isEnabled());
    }

    void quickNoteAsksForANewMeeting() {
        MeetingsListTestbed bed({"Alpha"});
        bed.show();
        int requests = 0;
        // The button posts a command and starts nothing itself, so the test listens on the command
        // center for the request.
        auto observer = bed.center.addObserver(CommandNames::StartNewRecording,
                                               [&requests](const Notification&) { ++requests; });
        QTest::mouseClick(bed.list().findChild<QPushButton*>(QStringLiteral("newMeetingButton")), Qt::LeftButton);
        QTRY_COMPARE(requests, 1);
    }

    void reloadsOnceWhenARecordingStops() {
        MeetingsListTestbed bed({"Alpha"});
        bed.show();
        int loads = 0;
        auto counting = bed.store.notifier().isLoading.subscribe([&loads](bool loading) { loads += loading; });
        bed.manager->isRecording = true;
        MeetingsListTestbed::settle();
        // The start of a recording must not reload the list; the change from recording to stopped
        // does.
        QCOMPARE(loads, 0);
        bed.manager->isRecording = false;
        MeetingsListTestbed::settle();
        QCOMPARE(loads, 1);
        // Another false follows a false, so nothing stopped and no second load is due.
        bed.manager->isRecording = false;
        MeetingsListTestbed::settle();
        QCOMPARE(loads, 1);
    }

    void marksTheRecordedMeeting() {
        MeetingsListTestbed bed({"Alpha", "Beta"});
        bed.show();
        bed.session->activeMeetingNoteId = bed.id("Beta");
        bed.session->isRecording = true;
        MeetingsListTestbed::settle();
        const auto& rows = bed.rows().rows();
        // Looks the row up by id, since the day header shifts the meetings down and an index
        // counted by hand would break with the grouping.
        QVERIFY(rows.index(rows.rowOf(bed.id("Beta"))).data(MeetingsListModel::ActiveRecordingRole).toBool());
        QVERIFY(bed.rows().isRecordingDotRunning());
        // The active id stays set, so this shows that the mark and the dot need the recording flag
        // as well as the id.
        bed.session->isRecording = false;
        MeetingsListTestbed::settle();
        QVERIFY(!rows.index(rows.rowOf(bed.id("Beta"))).data(MeetingsListModel::ActiveRecordingRole).toBool());
        QVERIFY(!bed.rows().isRecordingDotRunning());
    }

    void theDotPulsesOnlyWhileItsRowIsOnScreen() {
        MeetingsListTestbed bed(manyMeetings(60));
        bed.show();
        // The last of sixty meetings, well below the visible part of the list, so its row is
        // marked while its dot has no reason to run.
        bed.session->activeMeetingNoteId = bed.id("Meeting 59");
        bed.session->isRecording = true;
        MeetingsListTestbed::settle();
        QVERIFY(!bed.rows().isRecordingDotRunning());
        bed.rows().scrollToBottom();
        MeetingsListTestbed::settle();
        QVERIFY(bed.rows().isRecordingDotRunning());
    }

    void opensAMeeting() {
        MeetingsListTestbed bed({"Alpha", "Beta"});
        bed.show();
        QList<QUuid> opened;
        auto observer = bed.center.addObserver(CommandNames::MeetingOpened, [&opened](const Notification& n) {
            opened.append(n.userInfo.value(CommandNames::objectKey).toUuid());
        });
        const QRect beta = bed.rows().rowRect(bed.id("Beta"));
        // Item views take mouse events on their viewport, and the row's rectangle is in the same
        // coordinates. Sent to the view itself, the click would not hit the row.
        QTest::mouseDClick(bed.rows().viewport(), Qt::LeftButton, Qt::NoModifier, beta.center());
        MeetingsListTestbed::settle();
        // A double click contains a plain click as well, yet the meeting may be announced and put
        // on the path just once.
        QCOMPARE(opened, QList<QUuid>({bed.id("Beta")}));
        QCOMPARE(bed.navigation.meetingNavigationPath.value(), QList<QUuid>({bed.id("Beta")}));
        QCOMPARE(bed.selection(), QStringLiteral("{Beta} Beta Beta"));
    }

    void openingAMeetingOfASelectionKeepsTheOthers() {
        MeetingsListTestbed bed({"Alpha", "Beta", "Gamma"});
        bed.show();
        bed.model->selectAll();
        bed.list().openMeeting(bed.id("Beta"));
        // Opening moves the two names after the braces to Beta but leaves the set of three as it
        // was. Opening a meeting outside a search or selection, as in the test above, selects that
        // one.
        QCOMPARE(bed.selection(), QStringLiteral("{Alpha Beta Gamma} Beta Beta"));
    }

    void menuCommandsActOnlyWhileTheListIsVisible() {
        MeetingsListTestbed bed({"Alpha", "Beta", "Gamma"});
        bed.show();
        bed.model->selectAll();
        bed.model->primarySelectedMeetingID = bed.id("Gamma");
        bed.center.post(CommandNames::OpenSelectedMeetings);
        // With three meetings selected, opening takes the primary one alone, while the deletion
        // below covers the whole selection.
        QCOMPARE(bed.navigation.meetingNavigationPath.value(), QList<QUuid>({bed.id("Gamma")}));
        bed.center.post(CommandNames::DeleteSelectedMeetings);
        QVERIFY(bed.list().showDeleteConfirmation());
        QCOMPARE(bed.names(bed.list().pendingDeletionIDs()), QStringLiteral("Alpha Beta Gamma"));
        // Closing the alert without confirming must also end the request, or the next command
        // would meet a confirmation still pending.
        bed.list().deleteAlert()->close();
        MeetingsListTestbed::settle();
        QVERIFY(!bed.list().showDeleteConfirmation());

        bed.list().hide();
        QVERIFY(!bed.model->isListVisible.value());
        QVERIFY(!bed.model->isListFocused.value());
        // The selection is still there, so it is the hidden list that keeps both commands from
        // acting: the path stays at its one entry and no confirmation appears.
        bed.center.post(CommandNames::OpenSelectedMeetings);
        bed.center.post(CommandNames::DeleteSelectedMeetings);
        QCOMPARE(bed.navigation.meetingNavigationPath.value().size(), 1);
        QVERIFY(!bed.list().showDeleteConfirmation());
    }

    void theDestinationMarksTheDetailPresented() {
        MeetingsListTestbed bed({"Alpha"});
        bed.show();
        QVERIFY(bed.list().isKeyboardMonitorInstalled());
        // No parent is given, so the test owns the page and deletes it below. Building the page
        // marks the detail as presented, and destroying it takes the mark back.
        auto* page = bed.list().makeDestination(bed.id("Alpha"), nullptr);
        QVERIFY(bed.navigation.isMeetingDetailPresented.value());
        // While a meeting lies over the list, the list's keyboard handling has to be off, or keys
        // meant for the meeting would act on the rows behind it.
        QVERIFY(!bed.list().isKeyboardMonitorInstalled());
        delete page;
        QVERIFY(!bed.navigation.isMeetingDetailPresented.value());
        QVERIFY(bed.list().isKeyboardMonitorInstalled());
    }

    void findFocusesTheSearchFieldWhileTheListIsShown() {
        MeetingsListTestbed bed({"Alpha"});
        bed.show();
        auto& hook = bed.searchCommandOverride();
        QVERIFY(hook.isHooked());
        QCOMPARE(hook.menuItem(), bed.findAction);
        // Chosen from the menu: the stand-in in the item's place.
        QVERIFY(bed.findAction->associatedObjects().isEmpty());
        // Takes the focus off the search field first; otherwise the check after the trigger could
        // pass without Find having done anything.
        bed.list().focusList();
        MeetingsListTestbed::settle();
        QVERIFY(bed.rows().hasFocus());
        // Looks through the menu bar for the item now in Find's place, as a user would meet it.
        // The application's own action must stay untriggered, which the counter confirms.
        MeetingsSearchCommandOverride::findMenuItem(bed.window->menuBar()->actions())->trigger();
        QTRY_VERIFY(bed.searchField().hasFocus());
        QCOMPARE(bed.findActionTriggered, 0);

        // The shortcut from the list reaches the list's key handling first.
        bed.list().focusList();
        MeetingsListTestbed::settle();
        QVERIFY(bed.rows().hasFocus());
        bed.key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(bed.searchField().hasFocus());
        QCOMPARE(bed.findActionTriggered, 0);

        // A meeting over the list gives Find back to the application.
        bed.navigation.isMeetingDetailPresented = true;
        // Checked without settling: the application's item must be back as soon as the detail is
        // marked presented.
        QVERIFY(!hook.isHooked());
        QVERIFY(!bed.findAction->associatedObjects().isEmpty());
        bed.findAction->trigger();
        QCOMPARE(bed.findActionTriggered, 1);
        bed.navigation.isMeetingDetailPresented = false;
        QVERIFY(hook.isHooked());
        bed.list().hide();
        // Hiding the list is the second way to give Find back, independent of the detail flag,
        // which is false again by now.
        QVERIFY(!hook.isHooked());
    }

    void theStoresErrorIsShown() {
        MeetingsListTestbed bed({"Alpha"});
        bed.show();
        // Publishes an error the way the store does, with a source, a code and a technical
        // message, so no real failure has to be provoked.
        bed.store.notifier().error = Error{QStringLiteral("SQLiteManager"), 5, QStringLiteral("database is locked")};
        auto* toast = bed.list().findChild<Toast*>();
        QVERIFY(toast->isPresented());
        // SQLite's own words are the log's: the user reads what they mean.
        QCOMPARE(toast->message(), QStringLiteral("Your meetings could not be read or changed. Try again; if it keeps "
                                                  "failing, restart BrindleQuorum."));
    }
};

// Creates a full application object, since the tests show windows and send them key and mouse
// events.
QTEST_MAIN(tst_MeetingsListView)
#include "tst_MeetingsListView.moc"

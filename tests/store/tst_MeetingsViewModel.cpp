/*
 * Runs a MeetingsViewModel against a notes file on disk that holds five freshly saved meetings.
 * Before each test, init saves the notes, opens the store with its notifier, builds the model on
 * that notifier and waits for the first load. The tests then act on the model or set values on the
 * notifier, and compare the visible ids, the selection and the error text. Letters stand for the
 * random note ids, so scripts and expected values can be written as plain text. Deletions and
 * searches finish later than the call that starts them, so the tests wait for them before they
 * compare the list.
 */
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"
#include "store/SQLiteManager.h"

#include "StoreFixtures.h"
#include "TestStore.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QTest>

using namespace StoreFixtures;

// Meetings a to e, listed in that order (newest first).
class tst_MeetingsViewModel : public QObject {
    Q_OBJECT
private:
    // Declared first, so it is constructed before the store and the model and destroyed after
    // both.
    TemporaryHome m_home;
    std::unique_ptr<TestStore> m_store;
    // Borrowed from m_store: it is valid from init until cleanup resets the store.
    DatabaseNotifier* m_notifier = nullptr;
    std::unique_ptr<MeetingsViewModel> m_model;
    // Letter to note id, filled again by each init because the notes are made anew.
    QMap<QString, QUuid> m_ids;

    MeetingsViewModel& model() { return *m_model; }
    // Turns "a c" into the ids of a and c in that order. Empty parts are skipped, so an empty
    // string gives an empty list; a letter that is not in the map gives a null id, which matches
    // no saved note.
    QList<QUuid> ids(const QString& letters) const {
        QList<QUuid> list;
        for (const auto& letter : letters.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            list.append(m_ids.value(letter));
        return list;
    }
    // The way back from id to letter: "-" for no id at all, "?" for an id that init did not save,
    // so a failed comparison shows which of the two it was.
    QString letter(const std::optional<QUuid>& id) const { return id ? m_ids.key(*id, "?") : QStringLiteral("-"); }
    // Writes the whole selection as one string, such as "{b c} primary c anchor b", so that a data
    // row can state set, primary and anchor together. The letters keep the order the model gives
    // them.
    QString describeSelection() const {
        QStringList letters;
        for (const auto& id : m_model->orderedSelectedMeetingIDs())
            letters << letter(id);
        return QStringLiteral("{%1} primary %2 anchor %3")
            .arg(letters.join(' '), letter(m_model->primarySelectedMeetingID.value()),
                 letter(m_model->selectionAnchorMeetingID.value()));
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no row sees the
    // selection or the deletions of another.
    void init() {
        m_store = std::make_unique<TestStore>();
        m_ids.clear();
        {
            // The block ends this manager's life before the notifier opens the store on the same
            // notes.
            SQLiteManager seed(m_store->path());
            const auto now = QDateTime::currentDateTimeUtc();
            int age = 0;
            for (const char* name : {"a", "b", "c", "d", "e"}) {
                // Each note is one minute older than the one before: a is dated now, b 60 seconds
                // ago, e 240 seconds ago. The gaps keep the newest-first order certain although
                // the store keeps whole seconds.
                const auto note = makeNote(QStringLiteral("Meeting %1").arg(name), {}, {}, {}, now.addSecs(-60 * age++));
                m_ids.insert(name, note.id);
                QVERIFY(seed.saveNote(note).ok());
            }
        }
        m_store->openWithNotifier();
        m_notifier = &m_store->notifier();
        m_model = std::make_unique<MeetingsViewModel>(*m_notifier);
        QTRY_VERIFY(model().hasLoadedInitialData.value());
        // Lets events still queued after the load run now, so that they do not fall into a test
        // that counts changes or loads.
        QCoreApplication::processEvents();
    }
    // The model goes first: it works on the notifier, which is gone once the store is reset.
    void cleanup() {
        m_model.reset();
        m_store.reset();
    }

    void mirrorsTheNotifier() {
        QCOMPARE(model().visibleMeetingIDs(), ids("a b c d e"));
        QCOMPARE(m_notifier->activeSubscribers, 1);
        int loads = 0;
        // Counts deliveries of the list; a load made for the second model would push the count
        // past 1. This plain subscription is not among activeSubscribers: with it in place, the
        // second model makes 2, not 3.
        auto counting = m_notifier->notes.subscribe([&](const QList<Note>&) { ++loads; });
        {
            // A later model needs no load of its own and starts with the list.
            MeetingsViewModel second(*m_notifier);
            // Read straight after construction, before any event is processed, so the five
            // meetings cannot have come from a later load.
            QCOMPARE(second.meetings.value().size(), 5);
            QCOMPARE(m_notifier->activeSubscribers, 2);
            QCoreApplication::processEvents();
            QCOMPARE(loads, 1);
        }
        QCOMPARE(m_notifier->activeSubscribers, 1);
        // The text starts with the store's technical wording and code 1 has no advice of its own,
        // so the general sentence stands in for it.
        m_notifier->error = Error{"SQLiteManager", 1, "SQLite error during x: y"};
        QCOMPARE(model().errorMessage.value(),
                 std::optional<QString>("Your meetings could not be read or changed. "
                                        "Try again; if it keeps failing, restart BrindleQuorum."));
        // A description already written for the user is shown as it is.
        m_notifier->error = Error{"SQLiteManager", 14, "The notes database at /n can't be opened."};
        QCOMPARE(model().errorMessage.value(), std::optional<QString>("The notes database at /n can't be opened."));
        // Any other layer's words are not: they go to the log.
        for (const Error& other : {Error{"SQLiteManager", 10, "disk I/O error"}, Error{"DatabaseManager", 1, "Note not found"},
                                   Error{"QNetworkReply", 3, "Host db.example not found"}}) {
            m_notifier->error = other;
            QCOMPARE(model().errorMessage.value(),
                     std::optional<QString>("Your meetings could not be read or changed. "
                                            "Try again; if it keeps failing, restart BrindleQuorum."));
        }
    }

    // The codes are SQLite result codes. 11 and 26 differ for SQLite but lead the user to the same
    // step, so both rows expect the same cause and advice.
    void aRefusedWriteSaysWhatToDo_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("advice");
        QTest::newRow("full disk") << 13 << "the disk is full"
                                   << "Nothing more can be saved until you free some disk space.";
        QTest::newRow("read-only") << 8 << "the notes database is read-only"
                                   << "Nothing more can be saved until you make the file and its folder writable.";
        QTest::newRow("damaged") << 11 << "the notes database is damaged"
                                 << "Nothing more can be saved until you move it aside and restart BrindleQuorum.";
        QTest::newRow("not a database") << 26 << "the notes database is damaged"
                                        << "Nothing more can be saved until you move it aside and restart BrindleQuorum.";
    }

    void aRefusedWriteSaysWhatToDo() {
        QFETCH(int, code);
        QFETCH(QString, cause);
        QFETCH(QString, advice);
        // The same description for every row, so the code alone must choose the cause. Code 13
        // gives "Your change could not be saved: the disk is full. Nothing more can be saved until
        // you free some disk space."
        const QString description = QStringLiteral("SQLite error during updating note: the cause");
        m_notifier->error = Error{"SQLiteManager", code, description};
        QCOMPARE(model().errorMessage.value(),
                 std::optional(QStringLiteral("Your change could not be saved: %1. ").arg(cause) + advice));
        // Another domain's code of the same number is not the store's refusal, and its words are the log's.
        m_notifier->error = Error{"Other", code, description};
        QCOMPARE(model().errorMessage.value(),
                 std::optional<QString>("Your meetings could not be read or changed. "
                                        "Try again; if it keeps failing, restart BrindleQuorum."));
    }

    // A script is a list of steps parted by ", ", each a verb with an optional letter. The
    // expected text has the form describeSelection writes.
    void selection_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("click") << "click c" << "{c} primary c anchor c";
        QTest::newRow("shift range down") << "click c, shift e" << "{c d e} primary e anchor c";
        // A second shift click measures again from the anchor c instead of growing the old range,
        // so d and e drop out when the range turns to a.
        QTest::newRow("shift range flips") << "click c, shift e, shift a" << "{a b c} primary a anchor c";
        QTest::newRow("command adds") << "click c, cmd e" << "{c e} primary e anchor e";
        // Removing e, which was both primary and anchor, hands both roles back to the one meeting
        // left.
        QTest::newRow("command removes") << "click c, cmd e, cmd e" << "{c} primary c anchor c";
        // The range b to d loses its primary d. The primary moves to c, while the anchor b stays
        // because it is still selected.
        QTest::newRow("command removes primary")
            << "click b, shift d, cmd d" << "{b c} primary c anchor b";
        QTest::newRow("shift with nothing selected") << "shift c" << "{c} primary c anchor c";
        QTest::newRow("down at the end") << "click e, down" << "{e} primary e anchor e";
        QTest::newRow("up at the top") << "click a, up" << "{a} primary a anchor a";
        QTest::newRow("down with nothing selected") << "down" << "{a} primary a anchor a";
        QTest::newRow("shift down") << "click b, sdown" << "{b c} primary c anchor b";
        // The anchor b stays put while the primary moves to c and back, so the range shrinks again
        // instead of growing upwards.
        QTest::newRow("shift down then up") << "click b, sdown, sup" << "{b} primary b anchor b";
        QTest::newRow("select all keeps primary") << "click c, all" << "{a b c d e} primary c anchor c";
        QTest::newRow("select all from nothing") << "all" << "{a b c d e} primary a anchor a";
        QTest::newRow("clear") << "click c, shift e, clear" << "{} primary - anchor -";
        QTest::newRow("click outside the list") << "click c, click x" << "{c} primary c anchor c";
    }
    void selection() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        const auto visible = model().visibleMeetingIDs();
        for (const auto& step : script.split(", ")) {
            const auto parts = step.split(' ');
            // A letter init did not save, such as x, becomes a new random id that is in no list.
            // Steps without a letter get a null id, which they do not use.
            const auto target = parts.size() > 1 ? m_ids.value(parts[1], QUuid::createUuid()) : QUuid();
            if (parts[0] == "click")
                model().handleClick(target, false, false, visible);
            else if (parts[0] == "shift")
                model().handleClick(target, true, false, visible);
            else if (parts[0] == "cmd")
                model().handleClick(target, false, true, visible);
            else if (parts[0] == "down" || parts[0] == "up")
                model().moveSelection(visible, parts[0] == "down" ? 1 : -1, false);
            else if (parts[0] == "sdown" || parts[0] == "sup")
                model().moveSelection(visible, parts[0] == "sdown" ? 1 : -1, true);
            else if (parts[0] == "all")
                model().selectAll();
            else if (parts[0] == "clear")
                model().clearSelection();
        }
        QCOMPARE(describeSelection(), expected);
    }

    // The rows expect the first survivor below the lowest deleted row, or else the nearest one
    // above it. Deleting b and d gives e; deleting d and e leaves nothing below, so c is next.
    void nextSelectionAfterDeletion_data() {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("b and d") << "b d" << "e";
        QTest::newRow("d and e") << "d e" << "c";
        QTest::newRow("a and e") << "a e" << "d";
        QTest::newRow("all") << "a b c d e" << "-";
        QTest::newRow("none visible") << "x" << "a";
    }
    void nextSelectionAfterDeletion() {
        QFETCH(QString, deleted);
        QFETCH(QString, expected);
        QSet<QUuid> set;
        for (const auto& name : deleted.split(' '))
            set.insert(m_ids.value(name, QUuid::createUuid()));
        QCOMPARE(letter(model().nextSelectionAfterDeletion(set, model().visibleMeetingIDs())), expected);
    }

    // Opening and deleting need a visible list, the focus and a selection; selecting all needs
    // just the first two, so it stays available after the selection is cleared.
    void menuCommandsNeedAVisibleFocusedList() {
        model().selectMeeting(m_ids["c"]);
        QVERIFY(!model().canOpenSelection() && !model().canDeleteSelection() && !model().canSelectAll());
        model().isListVisible = true;
        QVERIFY(!model().canOpenSelection());
        model().isListFocused = true;
        QVERIFY(model().canOpenSelection() && model().canDeleteSelection() && model().canSelectAll());
        model().clearSelection();
        QVERIFY(!model().canOpenSelection() && !model().canDeleteSelection() && model().canSelectAll());
    }

    void deletingSelectsTheNextMeeting() {
        model().handleClick(m_ids["b"], false, false, model().visibleMeetingIDs());
        model().handleClick(m_ids["d"], false, true, model().visibleMeetingIDs());
        const QSet<QUuid> doomed{m_ids["b"], m_ids["d"]};
        // Worked out before the deletion, while b and d still have places in the visible list to
        // measure from.
        const auto next = model().nextSelectionAfterDeletion(doomed, model().visibleMeetingIDs());
        model().deleteMeetings(doomed, next);
        // Without this wait the comparison could run before the deletion has been written.
        m_notifier->waitForPendingWrites();
        QCOMPARE(model().visibleMeetingIDs(), ids("a c e"));
        QCOMPARE(describeSelection(), QStringLiteral("{e} primary e anchor e"));
    }

    void searchNarrowsTheListAndClearingRestoresIt() {
        // Selects a meeting the search will not find, so the empty selection below shows that
        // hidden rows lose it.
        model().selectMeeting(m_ids["a"]);
        model().search("title:\"meeting c\"");
        QVERIFY(model().isSearching.value());
        QTRY_VERIFY(!model().isSearching.value());
        QCOMPARE(model().visibleMeetingIDs(), ids("c"));
        QCOMPARE(describeSelection(), QStringLiteral("{} primary - anchor -"));

        // While searching, changed notes do not change the listed results.
        m_notifier->deleteNote(m_ids["e"]);
        m_notifier->waitForPendingWrites();
        QCOMPARE(model().meetings.value().size(), 4);
        QCOMPARE(model().visibleMeetingIDs(), ids("c"));

        // An empty query ends the search at once, without waiting. The list then shows the
        // deletion made meanwhile: e is gone.
        model().search(QString());
        QCOMPARE(model().visibleMeetingIDs(), ids("a b c d"));
    }

    void rowsComingIntoViewGetTheirExcerpts() {
        // Adds as many matching notes as get excerpts in one go. With the five from init the
        // results are five rows longer than that, so the last row still waits for its excerpt.
        for (int i = 0; i < DatabaseNotifier::snippetRowsAtOnce; ++i)
            QVERIFY(m_store->manager().saveNote(makeNote(QStringLiteral("Meeting extra %1").arg(i))).ok());
        model().search("meeting");
        QTRY_VERIFY(!model().isSearching.value());
        // A copy, so its id and title can still be compared after the results are replaced.
        const auto last = model().searchResults.value().last();
        QVERIFY(last.snippetsPending);
        model().loadSnippets({last.id});
        QTRY_VERIFY(!model().searchResults.value().last().snippetsPending);
        QCOMPARE(model().searchResults.value().last().matchingSnippets.first().text, last.note.title);
        QCOMPARE(model().filteredMeetings.value().size(), DatabaseNotifier::snippetRowsAtOnce + 5);
    }

    void lateResultsDoNotReplaceTheClearedList() {
        model().search("meeting");
        model().search(QString());
        QCOMPARE(model().visibleMeetingIDs().size(), 5);
        // Waits on the notifier's flag, as the model has already left the search. Without it the
        // final checks could pass before the late results had a chance to arrive.
        QTRY_VERIFY(!m_notifier->isSearching.value());
        QCoreApplication::processEvents();
        QCOMPARE(model().visibleMeetingIDs(), ids("a b c d e"));
        QVERIFY(!model().isSearching.value());
    }

    void willChangeFiresBeforeEachChange() {
        int willChange = 0;
        auto subscription = model().subscribeWillChange([&] { ++willChange; });
        model().selectMeeting(m_ids["b"]);
        // One selectMeeting is announced three times, so the calls are not merged into one for
        // each user action.
        QCOMPARE(willChange, 3);
    }
};

// Starts a core application without a GUI; its event loop is what the waiting checks above run on.
QTEST_GUILESS_MAIN(tst_MeetingsViewModel)
#include "tst_MeetingsViewModel.moc"

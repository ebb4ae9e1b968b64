#include "MeetingScreenFixture.h"
#include "store/StoreFixtures.h"

#include "store/SQLiteManager.h"
#include "store/StoreRefusal.h"
#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/MeetingNoteModel.h"
#include "ui/meeting/MeetingTitleField.h"
#include "ui/meeting/TitleText.h"
#include "ui/meeting/NotesEditor.h"

#include "support/OwnedProcess.h"
#include "support/StoreFault.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QTimer>

#include <cstdlib>

namespace {
void typeNotes(MeetingView& view, const QString& text) {
    view.setSelectedNotesTab(NotesTab::myNotes);
    QTest::keyClicks(&view.myNotesEditor().view(), text);
}

void typeTitle(MeetingView& view, const QString& text) {
    if (!view.titleField().isEditing())
        QTest::mouseClick(&view.titleField().label(), Qt::LeftButton);
    view.titleField().field().selectAll();
    QTest::keyClicks(&view.titleField().field(), text);
}

// Run as a separate process: opens the note of the given notes file, types
// into its notes and ends the application a moment later, well within the
// save delay: by quitting, which closes the windows first, or by leaving the
// event loop with the windows open. It then ends without running any
// destructor, so only the application's ending can have saved the notes.
int typeAndQuit(const QString& storePath, const QUuid& id, bool closeWindows) {
    SessionTestbed bed;
    SQLiteManager sqlite(storePath);
    DatabaseManager databaseManager(sqlite, bed.defaults);
    DatabaseNotifier notifier(databaseManager);
    MeetingsViewModel viewModel(notifier);
    NavigationState navigation;
    // As the meetings browser opens a meeting: the note read whole.
    const auto notes = databaseManager.loadNotes().value();
    const auto note = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == id; });
    if (note == notes.end())
        return 2;
    auto* view = new MeetingView(*note, viewModel, navigation, nullptr,
                                 RegisteredMeetingScreens::meetingScreen(*bed.session, *bed.manager, notifier,
                                                                         databaseManager, bed.defaults, bed.center));
    view->show();
    typeNotes(*view, QStringLiteral("typed before quitting "));
    QTimer::singleShot(50, qApp, [closeWindows] {
        if (closeWindows)
            QCoreApplication::quit();
        else
            QCoreApplication::exit(0);
    });
    qApp->exec();
    std::_Exit(0);
}
} // namespace

// Saving the meeting screen's edits: the one-second delay, leaving, quitting,
// the running meeting, and writes that fail, on the real notes file and
// session. The delay runs on the test's clock.
class tst_MeetingViewSaving : public MeetingScreenTestCase {
    Q_OBJECT
public:
    // A case holds the file until the store's writes give up.
    tst_MeetingViewSaving() : MeetingScreenTestCase({.storeBusyTimeout = shortStoreWait}) {}

private:
    void advance(std::chrono::milliseconds by) { fixture->clock.advance(by); }

    // Waits until the editors have handed what they show to the screen, which
    // they do once their lines are read, shortly after the typing.
    static void untilTaken(MeetingView& view) {
        QTRY_COMPARE(view.noteModel().editedNotes(), view.myNotesEditor().view().toPlainText());
        QTRY_COMPARE(view.noteModel().editedAINotes(), view.aiSummaryEditor().view().toPlainText());
    }

private slots:
    void init() {
        MeetingScreenTestCase::init();
        fixture->timers = fixture->clock.timers();
    }

    void burstIsSavedOnceASecondAfterItsLastChange() {
        const Note note = fixture->storeNote("Burst", "notes");
        auto view = fixture->open(note);
        show(*view);
        const int before = fixture->notePublishes;
        for (const auto* piece : {"a", "b", "c", "d"}) {
            typeNotes(*view, QString::fromLatin1(piece));
            untilTaken(*view);
            advance(std::chrono::milliseconds(400));
        }
        // 1.6 s after the first key, 0.4 s after the last: nothing written yet.
        fixture->bed.store.notifier().waitForPendingWrites();
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("notes"));
        advance(std::chrono::milliseconds(599));
        fixture->bed.store.notifier().waitForPendingWrites();
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("notes"));
        QCOMPARE(fixture->notePublishes, before);
        advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("abcdnotes"));
        advance(std::chrono::milliseconds(1200));
        fixture->bed.store.notifier().waitForPendingWrites();
        QCOMPARE(fixture->notePublishes, before + 1);
        const Note saved = *fixture->stored(note.id);
        QCOMPARE(saved.title, QStringLiteral("Burst"));
        QVERIFY(saved.updatedAt > note.updatedAt);
    }

    void aTitleEditStartedAndCommittedByTheScreenIsSaved() {
        const Note note = fixture->storeNote("Before", "notes");
        auto view = fixture->open(note);
        show(*view);
        view->startTitleEdit();
        QVERIFY(view->titleField().isEditing());
        view->titleField().field().selectAll();
        QTest::keyClicks(&view->titleField().field(), "After");
        view->commitTitleEdit();
        QVERIFY(!view->titleField().isEditing());
        QCOMPARE(view->titleField().label().text(), QStringLiteral("After"));
        QTRY_COMPARE(fixture->stored(note.id)->title, QStringLiteral("After"));
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("notes"));
    }

    // A screen handed a note as the list holds it, without its texts, reads
    // them before it shows or writes any: nothing stored is replaced by the
    // empty texts of the listed copy.
    void listedNoteIsReadWholeBeforeItsNotesAreShownOrSaved() {
        const Note note = fixture->storeNote("Listed", "kept notes", "# Kept summary");
        const auto listed = StoreFixtures::listedAfresh(fixture->bed.store.notifier(), note.id);
        QVERIFY(listed);
        QVERIFY(!listed->textsLoaded);
        auto view = fixture->open(*listed);
        show(*view);
        QTRY_COMPARE(view->myNotesEditor().view().toPlainText(), QStringLiteral("kept notes"));
        QCOMPARE(view->noteModel().editedAINotes(), QStringLiteral("# Kept summary"));
        typeNotes(*view, QStringLiteral("more "));
        view.reset();
        const Note stored = *fixture->stored(note.id);
        QCOMPARE(stored.userNotes, QStringLiteral("more kept notes"));
        QCOMPARE(stored.formattedNotes, QStringLiteral("# Kept summary"));
    }

    // The screen writes what it edits: a conversation the meeting chat wrote
    // since the screen opened stays.
    void savingKeepsWhatOthersWroteMeanwhile() {
        const Note note = fixture->storeNote("Chat kept", "notes");
        auto view = fixture->open(note);
        show(*view);
        std::optional<Result<void>> written;
        fixture->bed.store.manager().updateAIConversation(note.id, QStringLiteral("[{\"text\":\"hi\"}]"),
                                                         view.get(), [&](Result<void> r) { written = r; });
        QTRY_VERIFY(written);
        QVERIFY(written->ok());
        typeNotes(*view, QStringLiteral("x"));
        view.reset();
        const Note stored = *fixture->stored(note.id);
        QCOMPARE(stored.userNotes, QStringLiteral("xnotes"));
        QCOMPARE(stored.aiConversation, QStringLiteral("[{\"text\":\"hi\"}]"));
    }

    // Typing in either editor is saved, the AI notes as well.
    void aiNotesAreSavedToo() {
        const Note note = fixture->storeNote("AI", "", "# Summary");
        auto view = fixture->open(note);
        show(*view);
        QCOMPARE(view->selectedNotesTab(), NotesTab::aiSummary);
        QTest::keyClicks(&view->aiSummaryEditor().view(), "Edited ");
        untilTaken(*view);
        advance(MeetingNoteModel::saveDelay);
        QTRY_COMPARE(fixture->stored(note.id)->formattedNotes, QStringLiteral("Edited # Summary"));
    }

    void leavingWithinTheSecondSavesAtOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("screen closed") << "destroyed";
        QTest::newRow("screen hidden") << "hidden";
        QTest::newRow("window closed") << "window closed";
        QTest::newRow("tab switched away") << "tab switched";
    }
    void leavingWithinTheSecondSavesAtOnce() {
        QFETCH(QString, how);
        const Note note = fixture->storeNote("Leaving", "old");
        QStackedWidget window;
        auto view = fixture->open(note, &window);
        window.addWidget(view.get());
        auto* otherTab = new QWidget(&window);
        window.addWidget(otherTab);
        show(window);
        typeNotes(*view, QStringLiteral("new "));
        if (how == "destroyed")
            view.reset();
        else if (how == "hidden")
            view->hide();
        else if (how == "window closed")
            window.close();
        else
            window.setCurrentWidget(otherTab);
        // No waiting: the write has finished when the step returns.
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("new old"));
        if (view)
            QVERIFY(!view->noteModel().hasPendingSave());
    }

    void quittingWithinTheSecondSaves_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("quit") << "quit";
        QTest::newRow("event loop left") << "exit";
    }
    void quittingWithinTheSecondSaves() {
        QFETCH(QString, how);
        const Note note = fixture->storeNote("Quitting", "kept");
        OwnedProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--type-and-") + how, fixture->bed.store.path(), note.id.toString()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("typed before quitting kept"));
    }

    void leavingUnchangedWritesNothing() {
        const Note note = fixture->storeNote("Unchanged", "notes", "summary");
        const int before = fixture->notePublishes;
        {
            auto view = fixture->open(note);
            show(*view);
            view->setSelectedNotesTab(NotesTab::myNotes);
            view->setSelectedNotesTab(NotesTab::transcript);
        }
        QCOMPARE(fixture->notePublishes, before);
        QCOMPARE(fixture->stored(note.id)->updatedAt, note.updatedAt);
    }

    void leavingWithAnUncommittedTitleSavesEverything() {
        const Note note = fixture->storeNote("Title", "notes", "summary");
        {
            auto view = fixture->open(note);
            show(*view);
            typeTitle(*view, QStringLiteral("Renamed"));
            QCOMPARE(fixture->stored(note.id)->title, QStringLiteral("Title"));
        }
        const Note saved = *fixture->stored(note.id);
        QCOMPARE(saved.title, QStringLiteral("Renamed"));
        QCOMPARE(saved.userNotes, QStringLiteral("notes"));
        QCOMPARE(saved.formattedNotes, QStringLiteral("summary"));
    }

    void storedChangesReachTheScreen() {
        const Note note = fixture->storeNote("Before rename", "notes");
        auto view = fixture->open(note);
        show(*view);
        Note renamed = *fixture->stored(note.id);
        renamed.title = QStringLiteral("Renamed elsewhere");
        renamed.updatedAt = IsoDate::now().addSecs(5);
        fixture->bed.store.notifier().updateNote(renamed);
        fixture->bed.store.notifier().waitForPendingWrites();
        QTRY_COMPARE(view->titleField().label().text(), QStringLiteral("Renamed elsewhere"));
        QCOMPARE(view->noteModel().editedTitle(), QStringLiteral("Renamed elsewhere"));
    }

    // The title's commit reloads the note; the notes typed just before it used
    // to be replaced by the stored ones and then saved that way.
    void commitWithinTheSecondKeepsTheTyping() {
        const Note note = fixture->storeNote("Title", "stored");
        auto view = fixture->open(note);
        show(*view);
        typeNotes(*view, QStringLiteral("typed "));
        typeTitle(*view, QStringLiteral("Committed"));
        QTest::keyClick(&view->titleField().field(), Qt::Key_Return);
        QCOMPARE(fixture->stored(note.id)->title, QStringLiteral("Committed"));
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("stored"));
        // Time for a reload that must not replace the typing.
        QTest::qWait(50);
        QCOMPARE(view->myNotesEditor().view().toPlainText(), QStringLiteral("typed stored"));
        untilTaken(*view);
        advance(MeetingNoteModel::saveDelay);
        QTRY_COMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("typed stored"));
        QCOMPARE(fixture->stored(note.id)->title, QStringLiteral("Committed"));
        QCOMPARE(view->myNotesEditor().view().toPlainText(), QStringLiteral("typed stored"));
    }

    // A failed write used to end silently, also when the screen was left.
    void failedWritesAreReported_data() {
        QTest::addColumn<bool>("leave");
        QTest::newRow("delayed save") << false;
        QTest::newRow("on leaving") << true;
    }
    void failedWritesAreReported() {
        QFETCH(bool, leave);
        const Note note = fixture->storeNote("Locked", "notes");
        auto view = fixture->open(note);
        show(*view);
        {
            auto lock = StoreFault::lock(fixture->bed.store.path());
            QVERIFY(lock.isActive());
            typeNotes(*view, QStringLiteral("lost? "));
            if (leave)
                view.reset();
            else {
                untilTaken(*view);
                advance(MeetingNoteModel::saveDelay);
            }
            // The save, a second later on the test's clock or on leaving,
            // fails once the store has waited out its time for the lock.
            QTRY_VERIFY_WITH_TIMEOUT(fixture->bed.store.notifier().error().has_value(), 10000);
            const auto error = fixture->bed.store.notifier().error();
            QCOMPARE(error->domain, QStringLiteral("SQLiteManager"));
            QCOMPARE(fixture->viewModel.errorMessage(), StoreRefusal::describe(*error));
        }
        if (view) {
            // The text stays as typed, and the next change saves it.
            fixture->bed.store.notifier().error = std::nullopt;
            typeNotes(*view, QStringLiteral("again "));
            untilTaken(*view);
            advance(MeetingNoteModel::saveDelay);
            QTRY_COMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("lost? again notes"));
        }
    }

    void deletedNoteStaysQuiet() {
        const Note note = fixture->storeNote("Deleted", "notes");
        auto view = fixture->open(note);
        show(*view);
        fixture->bed.store.notifier().deleteNote(note.id);
        fixture->bed.store.notifier().waitForPendingWrites();
        typeNotes(*view, QStringLiteral("into nowhere "));
        view.reset();
        QVERIFY(!fixture->bed.store.notifier().error().has_value());
        QVERIFY(!fixture->stored(note.id));
    }

    // Resuming used to hand the session the stored copy, losing the last
    // second's typing and an uncommitted title.
    void resumeCarriesTheEditsAndTheSessionSavesWhatFollows() {
        const Note note = fixture->storeNote("Resume me", "stored notes");
        auto view = fixture->open(note);
        show(*view);
        typeNotes(*view, QStringLiteral("typed "));
        typeTitle(*view, QStringLiteral("Edited title"));
        view->resumeShownMeeting();
        QTRY_VERIFY_WITH_TIMEOUT(session().isRecording(), 20000);
        QCOMPARE(session().userNotes(), QStringLiteral("typed stored notes"));
        QCOMPARE(session().meetingTitle(), QStringLiteral("Edited title"));
        const Note written = *fixture->stored(note.id);
        QCOMPARE(written.userNotes, QStringLiteral("typed stored notes"));
        QCOMPARE(written.title, QStringLiteral("Edited title"));
        QTRY_COMPARE(view->availableTabs(), QList<NotesTab>{NotesTab::myNotes});
        QCOMPARE(view->selectedNotesTab(), NotesTab::myNotes);
        QVERIFY(!view->resumeButton().isVisible());

        // While it records, typing goes to the session and the screen writes nothing.
        const int before = fixture->notePublishes;
        QTest::keyClicks(&view->myNotesEditor().view(), "live ");
        QTRY_COMPARE(session().userNotes(), QStringLiteral("typed live stored notes"));
        advance(MeetingNoteModel::saveDelay);
        QCOMPARE(fixture->notePublishes, before);
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("typed stored notes"));

        QVERIFY(fixture->bed.finish(false).value_or(false));
        QTRY_VERIFY(!session().activeMeetingNoteId());
        QTRY_COMPARE(view->availableTabs().size(), 3);
        QCOMPARE(fixture->stored(note.id)->userNotes, QStringLiteral("typed live stored notes"));
        QTRY_VERIFY(view->resumeButton().isVisible());
        QCOMPARE(view->myNotesEditor().view().toPlainText(), QStringLiteral("typed live stored notes"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]).startsWith("--type-and-"))
        return typeAndQuit(QString::fromLocal8Bit(argv[2]), QUuid(QString::fromLocal8Bit(argv[3])),
                           QByteArray(argv[1]) == "--type-and-quit");
    tst_MeetingViewSaving test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MeetingViewSaving.moc"

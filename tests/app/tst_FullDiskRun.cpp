// The application on a really full disk, walked as a user walks it: a meeting
// the disk stops, Ctrl+R and Resume Recording while it is full, the stopped
// meeting's screen, the way back to the list, freed space, and a full disk
// again. The application object runs in this process on a private X display
// so its window can be read; the user's Documents folder (recordings and
// notes file alike) is a small filesystem of its own, unmounted however the
// test ends.
#include "DesktopCommands.h"
#include "DesktopRun.h"
#include "ProgramSpeech.h"

#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "app/QuitNotice.h"
#include "platform/Subscription.h"
#include "session/RecordingRoom.h"
#include "session/RecordingViewModel.h"
#include "speech/SpeechTestSupport.h"
#include "store/DatabaseManager.h"
#include "store/Note.h"
#include "store/SQLiteManager.h"
#include "ui/components/NoticeBanner.h"
#include "ui/components/Toast.h"
#include "ui/meeting/MeetingNoteModel.h"
#include "ui/meeting/MeetingView.h"
#include "ui/meeting/TranscriptTextView.h"
#include "ui/navigation/MeetingsNavigation.h"
#include "ui/shell/MeetingsView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMessageBox>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <sys/mount.h>

namespace {

constexpr int waitMs = 30000;

const QString diskFull =
    QStringLiteral("The disk is full, so nothing can be recorded. Free some disk space, then try again.");

QString documentsFolder() { return QDir::home().filePath(QStringLiteral("Documents")); }

// A user past onboarding whose recordings are cut into 5 s chunks.
constexpr int chunkSeconds = 5;
bool writeSettings() {
    const QString path = QDir::home().filePath(QStringLiteral(".config/BrindleQuorum/defaults.json"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(QJsonObject{{QStringLiteral("onboardingComplete"), true},
                                                {QStringLiteral("transcriptionMethod"),
                                                 QStringLiteral("Parakeet (Local)")},
                                                {QStringLiteral("chunkDurationSeconds"), chunkSeconds}})
                          .toJson()) > 0;
}

// Earlier meetings stored before the application starts; none when they could not be.
QList<Note> storeEarlierMeetings(int count) {
    const QString folder = QDir(documentsFolder()).filePath(QStringLiteral("BrindleQuorum"));
    QDir().mkpath(folder);
    SQLiteManager writer(QDir(folder).filePath(QStringLiteral("notes.sqlite")));
    QList<Note> earlier;
    for (int i = 0; i < count; ++i) {
        Note note;
        note.id = QUuid::createUuid();
        note.title = QStringLiteral("Earlier meeting %1").arg(i);
        note.userNotes = QStringLiteral("Kept through the full disk %1").arg(i);
        if (!writer.saveNote(note))
            return {};
        earlier.append(note);
    }
    return earlier;
}

// Fills the filesystem holding `folder` until at most `left` bytes are free
// in it, with the file `name`; false when that failed.
bool fillLeaving(const QString& folder, const QString& name, qint64 left) {
    QFile filler(QDir(folder).filePath(name));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (QStorageInfo(folder).bytesAvailable() > left)
        if (filler.write(block) != block.size())
            return left == 0;
    return true;
}

// The messages across the top of the window.
QStringList notices(MainWindow* window) {
    auto* banner = window->findChild<NoticeBanner*>();
    return banner && banner->isVisible() ? banner->messages() : QStringList();
}

// What the toasts on the window say.
QStringList toasts(MainWindow* window) {
    QStringList said;
    for (const Toast* toast : window->findChildren<Toast*>())
        if (toast->isPresented() && toast->isVisible())
            said.append(toast->message());
    return said;
}

// What the open alerts say.
QStringList alerts(MainWindow* window) {
    QStringList said;
    for (const QMessageBox* alert : window->findChildren<QMessageBox*>())
        if (alert->isVisible())
            said.append(alert->text());
    return said;
}

// The meeting `id` as the notes file holds it now.
std::optional<Note> storedNote(const QUuid& id) {
    const auto stored = DatabaseManager::shared().loadNotes();
    if (!stored)
        return std::nullopt;
    for (const Note& note : stored.value())
        if (note.id == id)
            return note;
    return std::nullopt;
}

// Everything the window says to the user.
QStringList everythingSaid(MainWindow* window) {
    return notices(window) + toasts(window) + alerts(window);
}

// Nothing the user reads names a file or repeats the system's or the store's own words.
bool readsAsTheUsers(const QString& message) {
    return !message.contains(QLatin1Char('/')) && !message.contains(QStringLiteral("System error")) &&
           !message.contains(QStringLiteral("No space left")) && !message.contains(QStringLiteral("SQLite")) &&
           !message.contains(QStringLiteral("database or disk is full"));
}

// The visible, enabled button of `parent` that says `text`; null when none is there.
QAbstractButton* buttonSaying(QWidget* parent, const QString& text) {
    for (auto* button : parent->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled() && button->text() == text)
            return button;
    return nullptr;
}

// The screen of the meeting `id` shown now; null when none is.
MeetingView* meetingScreen(MainWindow* window, const QUuid& id) {
    for (auto* screen : window->findChildren<MeetingView*>())
        if (screen->isVisible() && screen->noteModel().meeting().id == id)
            return screen;
    return nullptr;
}

// The words the transcript tab of `screen` shows.
QString shownTranscript(MeetingView* screen) {
    auto* text = screen->findChild<TranscriptTextView*>();
    return text && text->isVisible() ? text->toPlainText() : QString();
}

} // namespace

class tst_FullDiskRun : public QObject {
    Q_OBJECT
    bool m_mounted = false;

    // The window says `expected` alone as its notice, and no toast or alert beside it.
    static bool saysOnly(MainWindow* window, const QString& expected) {
        return QTest::qWaitFor([&] { return everythingSaid(window) == QStringList{expected}; }, waitMs);
    }

private slots:
    void cleanup() {
        if (m_mounted)
            ::umount2(documentsFolder().toUtf8().constData(), MNT_DETACH);
        m_mounted = false;
    }

    void aFullDiskIsToldOnceAndTrulyFromTheStopToTheResume() {
        QVERIFY(writeSettings());
        QDir().mkpath(documentsFolder());
        if (::mount("tmpfs", documentsFolder().toUtf8().constData(), "tmpfs", 0, "size=8m") != 0)
            QSKIP("A full filesystem needs mounting rights (root).");
        m_mounted = true;
        const QTemporaryDir fixtures;
        QVERIFY(makeSpeechFixtures(fixtures.path()).isEmpty());
        QVERIFY(ProgramSpeech::installModel(QDir::homePath(), fixtures.path()));
        const QList<Note> earlier = storeEarlierMeetings(20);
        QVERIFY(!earlier.isEmpty());
        // Room for the first chunk that a start asks, and a little more.
        QVERIFY(fillLeaving(documentsFolder(), QStringLiteral("filler"),
                            RecordingRoom::neededBytes(chunkSeconds) + 256 * 1024));

        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = DesktopRun::shownWindow(controller);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        int recordings = 0;
        const Subscription counted = session.isRecording.subscribe([&](bool recording) { recordings += recording; });

        // Ctrl+R records until the disk is full; one notice tells it.
        QVERIFY(DesktopCommands::pressKeys(QString::number(window->winId()), QStringLiteral("ctrl+r")));
        QTRY_VERIFY2_WITH_TIMEOUT(recordings == 1, qPrintable(everythingSaid(window).join(" | ")), waitMs);
        const auto meeting = session.activeMeetingNoteId();
        QVERIFY(meeting);
        QTRY_VERIFY_WITH_TIMEOUT(!session.isRecording(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(notices(window).size() == 1 &&
                                     !notices(window).first().endsWith(QStringLiteral("is being saved.")),
                                 waitMs);
        const QString stopped = notices(window).first();
        qInfo("at the stop: %s", qPrintable(everythingSaid(window).join(" | ")));
        QVERIFY2(stopped.startsWith(QStringLiteral(
                     "Recording stopped because the disk is full. The meeting could not be saved either.")),
                 qPrintable(stopped));
        QVERIFY(saysOnly(window, stopped));
        QCOMPARE(recordings, 1);

        // Ctrl+R while the disk is full: refused at once, and why.
        QVERIFY(DesktopCommands::pressKeys(QString::number(window->winId()), QStringLiteral("ctrl+r")));
        QTRY_COMPARE_WITH_TIMEOUT(toasts(window), QStringList{diskFull}, waitMs);
        qInfo("Ctrl+R while full: %s", qPrintable(everythingSaid(window).join(" | ")));
        QCOMPARE(notices(window), QStringList{stopped});
        QVERIFY(alerts(window).isEmpty());

        // The stopped meeting's screen shows its words, and offers Resume Recording, refused while full.
        QTRY_VERIFY_WITH_TIMEOUT(meetingScreen(window, *meeting), waitMs);
        MeetingView* screen = meetingScreen(window, *meeting);
        QTRY_VERIFY_WITH_TIMEOUT(buttonSaying(screen, QStringLiteral("Transcript")), waitMs);
        buttonSaying(screen, QStringLiteral("Transcript"))->click();
        QTRY_COMPARE(screen->selectedNotesTab(), NotesTab::transcript);
        QVERIFY2(shownTranscript(screen).contains(QStringLiteral("Hello world")), qPrintable(shownTranscript(screen)));
        QAbstractButton* resume = buttonSaying(screen, QStringLiteral("Resume Recording"));
        QVERIFY(resume);
        resume->click();
        QTRY_COMPARE_WITH_TIMEOUT(toasts(window), QStringList{diskFull}, waitMs);
        QCOMPARE(notices(window), QStringList{stopped});
        QVERIFY(alerts(window).isEmpty());
        QCOMPARE(recordings, 1);

        // Back to the list while still full: the save fails again and nothing new is said.
        auto* meetings = window->findChild<MeetingsView*>();
        QVERIFY(meetings);
        meetings->navigation().meetingNavigationPath = QList<QUuid>();
        QTRY_VERIFY_WITH_TIMEOUT(!meetingScreen(window, *meeting), waitMs);
        // The save's answer is on the main thread's queue once the store's is done.
        DatabaseManager::shared().waitForQueue();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        qInfo("back to the list while full: %s", qPrintable(everythingSaid(window).join(" | ")));
        QVERIFY(session.activeMeetingNoteId());
        QCOMPARE(notices(window).size(), 1);
        QVERIFY2(notices(window).first().contains(QStringLiteral("could not be saved")),
                 qPrintable(notices(window).first()));
        QVERIFY2(toasts(window).isEmpty() || toasts(window) == QStringList{diskFull},
                 qPrintable(toasts(window).join(" | ")));
        for (const QString& said : everythingSaid(window))
            QVERIFY2(readsAsTheUsers(said), qPrintable(said));

        // Space freed: opening the meeting and going back saves it; the notice says
        // so, and the messages of the full disk are gone.
        QVERIFY(QFile::remove(QDir(documentsFolder()).filePath(QStringLiteral("filler"))));
        meetings->navigation().meetingNavigationPath = QList<QUuid>{*meeting};
        QTRY_VERIFY_WITH_TIMEOUT(meetingScreen(window, *meeting), waitMs);
        meetings->navigation().meetingNavigationPath = QList<QUuid>();
        const QString saved = QStringLiteral(
            "Recording stopped because the disk is full. The meeting so far is saved. Free some disk space "
            "first, then open the meeting and click Resume Recording.");
        QVERIFY2(saysOnly(window, saved), qPrintable(everythingSaid(window).join(" | ")));
        QTRY_VERIFY_WITH_TIMEOUT(!session.activeMeetingNoteId(), waitMs);
        qInfo("space freed, back to the list: %s", qPrintable(everythingSaid(window).join(" | ")));

        // Full again: Resume Recording is refused at once, and the words stay shown.
        QVERIFY(fillLeaving(documentsFolder(), QStringLiteral("filler"), 0));
        meetings->navigation().meetingNavigationPath = QList<QUuid>{*meeting};
        QTRY_VERIFY_WITH_TIMEOUT(meetingScreen(window, *meeting), waitMs);
        screen = meetingScreen(window, *meeting);
        resume = buttonSaying(screen, QStringLiteral("Resume Recording"));
        QVERIFY(resume);
        resume->click();
        QTRY_COMPARE_WITH_TIMEOUT(toasts(window), QStringList{diskFull}, waitMs);
        qInfo("Resume while full: %s", qPrintable(everythingSaid(window).join(" | ")));
        QVERIFY(alerts(window).isEmpty());
        QCOMPARE(recordings, 1);
        QVERIFY(!session.activeMeetingNoteId());
        QVERIFY(buttonSaying(screen, QStringLiteral("Transcript")));

        // The earlier meetings are as they were.
        const auto stored = DatabaseManager::shared().loadNotes();
        QVERIFY(stored);
        for (const Note& note : earlier) {
            const auto kept = std::find(stored.value().begin(), stored.value().end(), note);
            QVERIFY(kept != stored.value().end());
            QCOMPARE(kept->userNotes, note.userNotes);
        }
        QVERIFY(QFile::remove(QDir(documentsFolder()).filePath(QStringLiteral("filler"))));

        // A second meeting the full disk stops and leaves unsaved; space freed,
        // Ctrl+Q saves it as the session holds it, its later words included.
        QVERIFY(fillLeaving(documentsFolder(), QStringLiteral("filler"),
                            RecordingRoom::neededBytes(chunkSeconds) + 384 * 1024));
        QVERIFY(DesktopCommands::pressKeys(QString::number(window->winId()), QStringLiteral("ctrl+r")));
        QTRY_VERIFY_WITH_TIMEOUT(recordings == 2, waitMs);
        const auto second = session.activeMeetingNoteId();
        QVERIFY(second && second != meeting);
        QTRY_VERIFY_WITH_TIMEOUT(session.holdsStoppedMeeting(), waitMs);
        const auto checkpointed = storedNote(*second);
        QVERIFY(checkpointed);
        const QString held = session.structuredFinalTranscript();
        const double heldSeconds = session.meetingDuration();
        qInfo("unsaved by the full disk: the session holds %lld words over %.1f s; the row %lld words over %.1f s",
              qlonglong(held.count(QStringLiteral("Hello world"))), heldSeconds,
              qlonglong(checkpointed->structuredTranscript.count(QStringLiteral("Hello world"))),
              checkpointed->totalMeetingTime);
        // A quit while the disk is still full, asked with the window closed
        // (from the tray, say): the save fails again, and the program stays
        // with the meeting, its window back, saying why in plain words.
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), waitMs);
        QAction* quitAction = nullptr;
        for (QAction* action : window->findChildren<QAction*>())
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
                quitAction = action;
        QVERIFY(quitAction);
        quitAction->trigger();
        auto* quitNotice = window->findChild<QuitNotice*>();
        QVERIFY(quitNotice);
        const QString calledOff =
            QStringLiteral("BrindleQuorum did not quit: the meeting could not be saved, and quitting now would lose "
                           "it. Fix what stopped the save, then quit again.");
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && notices(window).contains(calledOff), waitMs);
        qInfo("a quit while full: %s", qPrintable(everythingSaid(window).join(" | ")));
        QVERIFY(quitNotice->isHidden());
        QVERIFY(session.holdsStoppedMeeting());
        // The stop's notice, updated by the failed save, and why the program stayed.
        QCOMPARE(notices(window).size(), 2);
        for (const QString& said : everythingSaid(window))
            QVERIFY2(readsAsTheUsers(said), qPrintable(said));

        QVERIFY(QFile::remove(QDir(documentsFolder()).filePath(QStringLiteral("filler"))));
        QElapsedTimer sinceQuit;
        QTimer::singleShot(0, window, [&] {
            sinceQuit.start();
            QVERIFY(DesktopCommands::pressKeys(QString::number(window->winId()), QStringLiteral("ctrl+q")));
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(60000);
        QCOMPARE(QCoreApplication::exec(), 0);
        qInfo("the quit ended after %.2f s", sinceQuit.elapsed() / 1000.0);
        const auto savedByTheQuit = storedNote(*second);
        QVERIFY(savedByTheQuit);
        QCOMPARE(savedByTheQuit->structuredTranscript, held);
        QCOMPARE(savedByTheQuit->totalMeetingTime, heldSeconds);
        QVERIFY(!session.activeMeetingNoteId());
        QVERIFY(quitNotice->isHidden());
        QVERIFY(!notices(window).contains(calledOff));
    }
};

int main(int argc, char** argv) {
    return DesktopRun::inThisProcess(argc, argv, QSize(1366, 768), [&](AudioHarness&) {
        tst_FullDiskRun test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_FullDiskRun.moc"

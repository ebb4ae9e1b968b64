// The application on a desktop where things fail under it: a damaged notes
// file, a read-only one, a full disk, a settings file it cannot read, a
// microphone or a sound server that goes away. The application object runs in
// this process on a private X display so its window can be read. Each case is
// its own process (one ctest entry per function), since the notes store and
// the settings are opened once per process.
#include "DesktopRun.h"
#include "StoreFixtures.h"

#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "platform/Subscription.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/Note.h"
#include "store/SQLiteManager.h"
#include "support/AudioHarness.h"
#include "ui/components/NoticeBanner.h"
#include "ui/components/Toast.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <sys/mount.h>

namespace {

constexpr int waitMs = 30000;

QString storeFolder() { return QDir::home().filePath(QStringLiteral("Documents/BrindleQuorum")); }
QString storePath() { return QDir(storeFolder()).filePath(QStringLiteral("notes.sqlite")); }
QString settingsPath() { return QDir::home().filePath(QStringLiteral(".config/BrindleQuorum/defaults.json")); }

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeOnboardedSettings() {
    writeFile(settingsPath(), QJsonDocument(QJsonObject{{QStringLiteral("onboardingComplete"), true},
                                                         {QStringLiteral("transcriptionMethod"),
                                                          QStringLiteral("Parakeet (Local)")}})
                                  .toJson());
}

// The messages the window holds until they are dismissed.
QStringList notices(MainWindow* window) {
    auto* banner = window->findChild<NoticeBanner*>();
    return banner && banner->isVisible() ? banner->messages() : QStringList();
}

// The one message the window holds, once it is there; empty when none or more came.
QString theNotice(MainWindow* window) {
    (void)QTest::qWaitFor([&] { return notices(window).size() == 1; }, waitMs);
    const QStringList shown = notices(window);
    return shown.size() == 1 ? shown.first() : QString();
}

// The presented toast on the window that says `message`, once it is there; null when none came.
Toast* toastSaying(MainWindow* window, const QString& message) {
    Toast* shown = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            const auto toasts = window->findChildren<Toast*>();
            const auto found = std::find_if(toasts.begin(), toasts.end(), [&](Toast* toast) {
                return toast->isPresented() && toast->isVisible() && toast->message() == message;
            });
            shown = found == toasts.end() ? nullptr : *found;
            return shown != nullptr;
        },
        waitMs);
    return shown;
}

// Has the session tell the user something, as a toast on the window, and
// dismisses it with its close button; false when no toast came or it stayed.
bool aToastCameAndWasDismissed(MainWindow* window, RecordingViewModel& session) {
    const QString passing = QStringLiteral("A message in passing");
    session.userFeedbackMessage = passing;
    Toast* shown = toastSaying(window, passing);
    auto* close = shown ? shown->findChild<QToolButton*>(QStringLiteral("toastDismiss")) : nullptr;
    if (!close)
        return false;
    close->click();
    return QTest::qWaitFor([&] { return !shown->isPresented() && !shown->isVisible(); }, waitMs);
}

QString emptyListTitle(MainWindow* window) {
    auto* title = window->findChild<QLabel*>(QStringLiteral("emptyStateTitle"));
    return title && title->isVisible() ? title->text() : QString();
}

// Every feedback message the session gives while this lives, the toasts' too.
class HeardMessages {
public:
    explicit HeardMessages(RecordingViewModel& session)
        : m_heard(session.userFeedbackMessage.subscribe([this](const std::optional<QString>& message) {
              if (message)
                  all.append(*message);
          })) {}

    QStringList all;

private:
    Subscription m_heard;
};

} // namespace

class tst_FaultNoticesRun : public QObject {
    Q_OBJECT
public:
    explicit tst_FaultNoticesRun(AudioHarness& audio) : m_audio(audio) {}

private:
    AudioHarness& m_audio;
    QString m_mounted;

    // A small filesystem of its own for the notes store, gone with the test.
    bool mountStoreFolder(const char* options) {
        QDir().mkpath(storeFolder());
        if (::mount("tmpfs", storeFolder().toUtf8().constData(), "tmpfs", 0, options) != 0)
            return false;
        m_mounted = storeFolder();
        return true;
    }

    // A meeting stored before the application starts; a null id when it could not be.
    static Note storeEarlierMeeting() {
        Note earlier;
        earlier.id = QUuid::createUuid();
        earlier.title = QStringLiteral("Earlier meeting");
        earlier.userNotes = QStringLiteral("Kept through the fault");
        SQLiteManager writer(storePath());
        if (!writer.saveNote(earlier))
            earlier.id = QUuid();
        return earlier;
    }

    // The window once its content is built.
    static MainWindow* start(AppController& controller) { return DesktopRun::shownWindow(controller); }

    // Starts a meeting as the user does; true once the microphone and the
    // system sound are being captured and the meeting's clock runs.
    bool meetingCaptures(AppController& controller, RecordingViewModel& session) {
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::startRecording);
        return QTest::qWaitFor(
            [&] {
                return session.isRecording() && m_audio.recordStreamCount() >= 2 &&
                       session.recordingTimeString() != "00:00";
            },
            waitMs);
    }

    // An onboarded user's store of 700 notes whose newest notes page is
    // damaged; its bytes, to show that nothing writes to it.
    QByteArray writeDamagedStore() {
        writeOnboardedSettings();
        QDir().mkpath(storeFolder());
        StoreFixtures::createLargeDatabase(storePath(), 700);
        StoreFixtures::damageNewestNotesPage(storePath());
        return readFile(storePath());
    }

private slots:
    void cleanupTestCase() {
        if (!m_mounted.isEmpty())
            ::umount2(m_mounted.toUtf8().constData(), MNT_DETACH);
    }

    void aDamagedStoreIsNamedAndNeverWritten() {
        writeOnboardedSettings();
        const QByteArray damaged = QByteArray("These are not meetings.\n").repeated(400);
        writeFile(storePath(), damaged);
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        const QString notice = theNotice(window);
        QVERIFY2(notice.contains(QStringLiteral("damaged")) && notice.contains(storePath()), qPrintable(notice));
        QTRY_COMPARE(emptyListTitle(window), QStringLiteral("Meetings Can't Be Read"));
        // A toast comes and goes: the message is still there, and the file untouched.
        QVERIFY(aToastCameAndWasDismissed(window, RecordingViewModel::shared()));
        QCOMPARE(notices(window), QStringList{notice});
        QCOMPARE(readFile(storePath()), damaged);
        QCOMPARE(QDir(storeFolder()).entryList(QDir::Files), QStringList{QStringLiteral("notes.sqlite")});
        // Dismissed, it goes and does not come back with the next screen.
        auto* dismiss = window->findChild<NoticeBanner*>()->findChild<QToolButton*>(QStringLiteral("noticeDismiss"));
        QVERIFY(dismiss);
        dismiss->click();
        QTRY_VERIFY(notices(window).isEmpty());
    }

    // Its header and schema are sound; a page in its middle is not.
    void aDamagedPageIsToldAtStartAndNeverWritten() {
        const QByteArray damaged = writeDamagedStore();
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        const QString notice = theNotice(window);
        QVERIFY2(notice.contains(QStringLiteral("is damaged")) && notice.contains(storePath()), qPrintable(notice));
        DatabaseManager::shared().waitForQueue();
        QCOMPARE(readFile(storePath()), damaged);
    }

    // Found damaged by the check at start, the store can't keep a meeting: the
    // start is refused with the reason before anything records, and no
    // meeting opens as "Meeting not found".
    void aMeetingIsRefusedOnADamagedStoreBeforeItRecords() {
        const QByteArray damaged = writeDamagedStore();
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        const QString notice = theNotice(window);
        QVERIFY(!notice.isEmpty());
        RecordingViewModel& session = RecordingViewModel::shared();
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::startRecording);
        Toast* refusal = toastSaying(window, QStringLiteral("Recording did not start, so nothing was recorded. ") + notice);
        QVERIFY(refusal);
        QTRY_VERIFY(!controller.navigationState().pendingMeetingAction());
        QVERIFY(!session.isRecording() && !session.isStartingMeeting() && !session.activeMeetingNoteId());
        QCOMPARE(m_audio.recordStreamCount(), 0);
        const auto labels = window->findChildren<QLabel*>();
        QVERIFY(std::none_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->isVisible() && label->text() == QStringLiteral("Meeting not found");
        }));
        DatabaseManager::shared().waitForQueue();
        QCOMPARE(readFile(storePath()), damaged);
    }

    void aReadOnlyStoreIsToldAtStart() {
        writeOnboardedSettings();
        if (!mountStoreFolder("size=4m"))
            QSKIP("A read-only filesystem for the store needs mounting rights (root).");
        QVERIFY(!storeEarlierMeeting().id.isNull());
        QCOMPARE(::mount(nullptr, storeFolder().toUtf8().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        const QString notice = theNotice(window);
        QVERIFY2(notice.contains(QStringLiteral("read-only")) && notice.contains(storePath()), qPrintable(notice));
    }

    // A small filesystem of its own holds the store, filled to the last byte
    // once an earlier meeting is in it.
    void aFullDiskIsNamedAndEarlierMeetingsKept() {
        writeOnboardedSettings();
        if (!mountStoreFolder("size=1m"))
            QSKIP("A full filesystem for the store needs mounting rights (root).");
        const Note earlier = storeEarlierMeeting();
        QVERIFY(!earlier.id.isNull());
        QFile filler(QDir(storeFolder()).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        const HeardMessages heard(session);
        const QStringList& messages = heard.all;
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::startRecording);
        QTRY_VERIFY_WITH_TIMEOUT(session.isRecording(), waitMs);
        // Stopped once the microphone and the system sound are being captured and the meeting's clock runs.
        QTRY_VERIFY_WITH_TIMEOUT(m_audio.recordStreamCount() >= 2 && session.recordingTimeString() != "00:00",
                                 waitMs);
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::stopRecording);
        QTRY_VERIFY_WITH_TIMEOUT(!session.isRecording(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(messages.begin(), messages.end(),
                                             [](const QString& m) { return m.startsWith("Failed to save the meeting"); }),
                                 waitMs);
        const auto failure = *std::find_if(messages.begin(), messages.end(), [](const QString& m) {
            return m.startsWith("Failed to save the meeting");
        });
        QVERIFY2(failure.contains(QStringLiteral("the disk is full")), qPrintable(failure));
        // The meeting was refused from its start, and the user was told then.
        QVERIFY2(messages.first().contains(QStringLiteral("the disk is full")), qPrintable(messages.first()));

        QFile::remove(filler.fileName());
        const auto stored = DatabaseManager::shared().loadNotes();
        QVERIFY(stored);
        const auto kept = std::find(stored.value().begin(), stored.value().end(), earlier);
        QVERIFY(kept != stored.value().end());
        QCOMPARE(kept->userNotes, earlier.userNotes);
    }

    // The whole disk is full (the store's folder and the recordings' alike)
    // when a meeting starts: whatever fails is told once, readably, and no
    // message covers another.
    void aFullDiskAtTheStartIsToldReadably() {
        writeOnboardedSettings();
        const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
        QDir().mkpath(documents);
        if (::mount("tmpfs", documents.toUtf8().constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("A full filesystem needs mounting rights (root).");
        m_mounted = documents;
        QDir().mkpath(storeFolder());
        QVERIFY(!storeEarlierMeeting().id.isNull());
        QFile filler(QDir(documents).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        const HeardMessages heard(session);
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::startRecording);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.navigationState().pendingMeetingAction(), waitMs);
        // Whatever the start's writes answer has come.
        DatabaseManager::shared().waitForQueue();
        QTRY_VERIFY_WITH_TIMEOUT(!session.isStartingMeeting() && !heard.all.isEmpty(), waitMs);
        QStringList said;
        // The toasts on the window once they rest, each clear of the others.
        const auto apart = [&] {
            QList<QRect> shown;
            said.clear();
            for (const Toast* toast : window->findChildren<Toast*>()) {
                if (!toast->isPresented() || !toast->isVisible())
                    continue;
                const QRect rect(toast->parentWidget()->mapTo(window, toast->pos()), toast->size());
                if (std::any_of(shown.begin(), shown.end(), [&](const QRect& other) { return other.intersects(rect); }))
                    return false;
                shown.append(rect);
                said.append(toast->message());
            }
            return !shown.isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(apart(), qPrintable(said.join(" | ")), waitMs);
        for (const QString& message : said + heard.all) {
            QVERIFY2(!message.startsWith(QStringLiteral("SQLite error")), qPrintable(message));
            QVERIFY2(!message.contains(QStringLiteral("not found")), qPrintable(message));
        }
        qInfo("told at a full disk: %s", qPrintable(said.join(" | ")));
        QFile::remove(filler.fileName());
    }

    void aRecordingThatLosesItsMicrophoneSaysWhyItStopped() {
        writeOnboardedSettings();
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        // The microphone goes while it is being captured, once the meeting's clock runs.
        QVERIFY(meetingCaptures(controller, session));
        QVERIFY(m_audio.unloadDevice(QStringLiteral("bq_microphone")));
        QTRY_VERIFY_WITH_TIMEOUT(!session.isRecording(), waitMs);
        const QString notice = theNotice(window);
        // In plain words, with what to do, and no device as the sound server names it.
        QVERIFY2(notice.startsWith(QStringLiteral("Recording stopped because a sound device went away.")) &&
                     notice.contains(QStringLiteral("Resume Recording")) &&
                     !notice.contains(QStringLiteral("bq_microphone")),
                 qPrintable(notice));
        QTRY_VERIFY_WITH_TIMEOUT(!session.activeMeetingNoteId(), waitMs);
        // A toast comes and goes: the message stays until it is dismissed.
        QVERIFY(aToastCameAndWasDismissed(window, session));
        QCOMPARE(notices(window), QStringList{notice});
    }

    // The sound system goes away during a meeting and the user restarts it:
    // New Meeting a moment later records (it waits for the server rather than
    // calling the microphone forbidden), and the notice of the stop leaves then.
    void aNewMeetingOnceTheSoundSystemIsBackRecords() {
        writeOnboardedSettings();
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        const HeardMessages heard(session);
        QVERIFY(meetingCaptures(controller, session));
        m_audio.stopServer();
        QTRY_VERIFY_WITH_TIMEOUT(!session.isRecording(), waitMs);
        const QString notice = theNotice(window);
        QVERIFY2(notice.startsWith(QStringLiteral("Recording stopped because the sound system went away.")),
                 qPrintable(notice));
        QTRY_VERIFY_WITH_TIMEOUT(!session.activeMeetingNoteId(), waitMs);

        QVERIFY(m_audio.restartServer());
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::startRecording);
        QTRY_VERIFY2_WITH_TIMEOUT(session.isRecording(), qPrintable(heard.all.join(" | ")), waitMs);
        QTRY_VERIFY(notices(window).isEmpty());
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::stopRecording);
        QTRY_VERIFY_WITH_TIMEOUT(!session.isRecording(), waitMs);
    }

    void aMeetingWithoutSoundServerNamesIt() {
        writeOnboardedSettings();
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        RecordingViewModel& session = RecordingViewModel::shared();
        const HeardMessages heard(session);
        const QStringList& messages = heard.all;
        // The desktop's sound server is gone: nothing answers where it was.
        qputenv("PULSE_SERVER", "unix:" + QDir::temp().filePath(QStringLiteral("no-sound-server")).toUtf8());
        controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::startRecording);
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), waitMs);
        QVERIFY2(messages.last().contains(QStringLiteral("sound server (PulseAudio or PipeWire) can't be reached")),
                 qPrintable(messages.join(" | ")));
        QVERIFY(!session.isRecording());
        // Told on the window until the user has seen it: dismissed from the keyboard.
        Toast* toast = toastSaying(window, messages.last());
        QVERIFY(toast);
        auto* close = toast->findChild<QToolButton*>(QStringLiteral("toastDismiss"));
        QVERIFY(close);
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Escape);
        QTRY_VERIFY(!toast->isPresented());
    }

    // The last quit gave up saving a key to a keyring that never answered.
    void aKeyTheKeyringNeverSavedIsToldAtTheNextStart() {
        writeFile(settingsPath(), QJsonDocument(QJsonObject{{QStringLiteral("onboardingComplete"), true},
                                                             {QStringLiteral("unsavedKeychainAccounts"),
                                                              QJsonArray{QStringLiteral("OpenAIAPIKey")}}})
                                      .toJson());
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        const QString notice = theNotice(window);
        QVERIFY2(notice.contains(QStringLiteral("OpenAI API key could not be saved in the keyring")) &&
                     notice.contains(QStringLiteral("Enter it again in Settings")),
                 qPrintable(notice));
        // Told once.
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("unsavedKeychainAccounts")));
    }

    void unreadableSettingsAreToldWithWhereTheyWereKept() {
        writeFile(settingsPath(), QByteArrayLiteral("{\"onboardingComplete\": tr"));
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        const QString kept = UserDefaults::standard().unreadableFileKeptAt();
        QVERIFY(!kept.isEmpty());
        const QString notice = theNotice(window);
        QVERIFY2(notice.contains(QStringLiteral("reset")) && notice.contains(kept), qPrintable(notice));
    }
};

int main(int argc, char** argv) {
    return DesktopRun::inThisProcess(argc, argv, QSize(800, 600), [&](AudioHarness& audio) {
        tst_FaultNoticesRun test(audio);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_FaultNoticesRun.moc"

// The application on a desktop where things fail under it: a damaged notes
// file, a read-only one, a full disk, a settings file it cannot read, a
// microphone or a sound server that goes away. The application object runs in
// this process on a private X display so its window can be read. Each case is
// its own process (one ctest entry per function), since the notes store and
// the settings are opened once per process.
#include "DesktopRun.h"
#include "ProgramSpeech.h"
#include "StoreFixtures.h"

#include "app/AppController.h"
#include "app/CompositionRoot.h"
#include "app/MainWindow.h"
#include "platform/Subscription.h"
#include "platform/UserDefaults.h"
#include "session/RecordingRoom.h"
#include "session/RecordingViewModel.h"
#include "speech/SpeechTestSupport.h"
#include "store/DatabaseManager.h"
#include "store/Note.h"
#include "store/SQLiteManager.h"
#include "support/AudioHarness.h"
#include "ui/components/NoticeBanner.h"
#include "ui/components/Toast.h"
#include "ui/navigation/MeetingsNavigation.h"
#include "ui/shell/MeetingsView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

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

// Settings of a user past onboarding whose recordings are cut into 5 s chunks.
constexpr int shortChunkSeconds = 5;
void writeSettingsWithShortChunks() {
    writeFile(
        settingsPath(),
        QJsonDocument(QJsonObject{{QStringLiteral("onboardingComplete"), true},
                                  {QStringLiteral("transcriptionMethod"), QStringLiteral("Parakeet (Local)")},
                                  {QStringLiteral("chunkDurationSeconds"), shortChunkSeconds}})
            .toJson());
}

// Fills the filesystem holding `folder` until about `left` bytes are free in
// it; the file that fills it, empty when that failed.
QString fillLeaving(const QString& folder, qint64 left) {
    const qint64 toFill = QStorageInfo(folder).bytesAvailable() - left;
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {};
    const QByteArray block(4096, 'x');
    for (qint64 written = 0; written + block.size() <= toFill; written += block.size())
        if (filler.write(block) != block.size())
            return {};
    return filler.fileName();
}

// The notice of a recording that stopped, once the meeting's save after it has answered.
QString stopNoticeAfterSave(MainWindow* window) {
    (void)QTest::qWaitFor(
        [&] {
            const QStringList shown = notices(window);
            return shown.size() == 1 && !shown.first().endsWith(QStringLiteral("is being saved."));
        },
        waitMs);
    const QStringList shown = notices(window);
    return shown.size() == 1 ? shown.first() : shown.join(QStringLiteral(" | "));
}

// What the toasts on the window say.
QStringList shownToasts(MainWindow* window) {
    QStringList said;
    for (const Toast* toast : window->findChildren<Toast*>())
        if (toast->isPresented() && toast->isVisible())
            said.append(toast->message());
    return said;
}

// The meeting `id` as the notes store holds it; none when it holds none.
std::optional<Note> storedMeeting(const QUuid& id) {
    const auto stored = DatabaseManager::shared().loadNotes();
    if (!stored)
        return std::nullopt;
    const auto found = std::find_if(stored.value().begin(), stored.value().end(),
                                    [&](const Note& note) { return note.id == id; });
    return found == stored.value().end() ? std::nullopt : std::optional(*found);
}

// The visible button that says `text`, once there is one.
QAbstractButton* buttonSaying(MainWindow* window, const QString& text) {
    QAbstractButton* shown = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (auto* button : window->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->isEnabled() && button->text() == text)
                    shown = button;
            return shown != nullptr;
        },
        waitMs);
    return shown;
}

// What the open "Recording Error" alerts say; each is closed.
QStringList recordingErrorAlerts(MainWindow* window) {
    QStringList said;
    for (auto* alert : window->findChildren<QMessageBox*>()) {
        if (!alert->isVisible())
            continue;
        said.append(alert->text());
        alert->close();
    }
    return said;
}

// Nothing the user reads of a full disk names its files or the system's words.
bool readsAsTheUsers(const QString& message) {
    return !message.contains(QLatin1Char('/')) && !message.contains(QStringLiteral("System error")) &&
           !message.contains(QStringLiteral("No space left")) && !message.contains(QStringLiteral("SQLite"));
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
    QStringList m_mounted;

    // A small filesystem of its own at `folder`, gone with the test.
    bool mountFolder(const QString& folder, const char* options) {
        QDir().mkpath(folder);
        if (::mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0, options) != 0)
            return false;
        m_mounted.prepend(folder);
        return true;
    }

    // A small filesystem of its own for the notes store, gone with the test.
    bool mountStoreFolder(const char* options) { return mountFolder(storeFolder(), options); }

    // A user recording in 5 s chunks with a speech model that hears words
    // (so only the disk stops the recording), whose Documents folder (the
    // recordings and the notes store) is a small filesystem `size` large, with
    // the store on one more of its own, with room, when `storeApart`; an
    // earlier meeting is stored, then Documents filled until about `left` bytes
    // are free. False only when mounting is not allowed here; anything else
    // that failed leaves `filler` empty.
    bool nearlyFullDocuments(const char* size, bool storeApart, qint64 left, Note& earlier, QString& filler) {
        writeSettingsWithShortChunks();
        const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
        if (!mountFolder(documents, size))
            return false;
        const QTemporaryDir fixtures;
        const bool model = makeSpeechFixtures(fixtures.path()).isEmpty() &&
                           ProgramSpeech::installModel(QDir::homePath(), fixtures.path());
        if (!model || (storeApart ? !mountStoreFolder("size=4m") : !QDir().mkpath(storeFolder())))
            return true;
        earlier = storeEarlierMeeting();
        filler = fillLeaving(documents, left);
        return true;
    }

    // What a test reads of a meeting the full disk stopped.
    struct DiskStoppedMeeting {
        AppController& controller;
        MainWindow* window;
        const QStringList& heard; // the session's feedback messages since the meeting started
        QUuid meeting;
        QString notice; // the stop's, once the save after it answered
        QString filler; // the file that fills the disk
    };

    // Starts a meeting on nearly full Documents (nearlyFullDocuments) and
    // has `then` go on once the disk stopped it; the earlier meeting is kept.
    void whenTheDiskFillsUnderAMeeting(const char* size, bool storeApart, qint64 left,
                                       const std::function<void(const DiskStoppedMeeting&)>& then) {
        Note earlier;
        QString filler;
        if (!nearlyFullDocuments(size, storeApart, left, earlier, filler))
            QSKIP("A full filesystem needs mounting rights (root).");
        QVERIFY(!earlier.id.isNull() && !filler.isEmpty());
        AppController controller(CompositionRoot::shared().services());
        MainWindow* window = start(controller);
        QVERIFY(window);
        const HeardMessages heard(RecordingViewModel::shared());
        std::optional<QUuid> meeting;
        QString notice;
        QVERIFY(aMeetingStopsOnItsOwn(controller, window, meeting, notice));
        then({controller, window, heard.all, *meeting, notice, filler});
        if (QTest::currentTestFailed())
            return;
        const auto kept = storedMeeting(earlier.id);
        QVERIFY(kept);
        QCOMPARE(kept->userNotes, earlier.userNotes);
    }

    // Starts a meeting as the user does, which stops on its own once it
    // captured; its id, and the notice of its stop once the save after it answered.
    bool aMeetingStopsOnItsOwn(AppController& controller, MainWindow* window, std::optional<QUuid>& meeting,
                               QString& notice) {
        RecordingViewModel& session = RecordingViewModel::shared();
        if (!meetingCaptures(controller, session))
            return false;
        meeting = session.activeMeetingNoteId();
        if (!meeting || !QTest::qWaitFor([&] { return !session.isRecording(); }, waitMs))
            return false;
        notice = stopNoticeAfterSave(window);
        const QStringList toasts = shownToasts(window);
        qInfo("the window says: %s%s", qPrintable(notice),
              qPrintable(toasts.isEmpty() ? QString() : QStringLiteral(" | toasts: ") + toasts.join(" | ")));
        // The stop is told once, in the notice alone.
        return toasts.isEmpty();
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
        for (const QString& folder : m_mounted)
            ::umount2(folder.toUtf8().constData(), MNT_DETACH);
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
        if (!mountFolder(documents, "size=1m"))
            QSKIP("A full filesystem needs mounting rights (root).");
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

    // The recordings' disk fills while a meeting records, and the notes
    // store, on a disk of its own, has room: one message says the recording
    // stopped because the disk is full, that the meeting so far is saved, and
    // to free space before resuming. A Resume before that tells the same
    // story; once space is freed it records again.
    void aFullDiskStopsTheRecordingAndTheMeetingIsSaved() {
        // Room for the first chunk that a start asks, and little more.
        const qint64 left = RecordingRoom::neededBytes(shortChunkSeconds) + 128 * 1024;
        whenTheDiskFillsUnderAMeeting("size=4m", true, left, [&](const DiskStoppedMeeting& stopped) {
            auto& [controller, window, heard, meeting, notice, filler] = stopped;
            RecordingViewModel& session = RecordingViewModel::shared();
            QCOMPARE(notice, QStringLiteral(
                                 "Recording stopped because the disk is full. The meeting so far is saved. "
                                 "Free some disk space first, then open the meeting and click Resume "
                                 "Recording."));
            QTRY_VERIFY_WITH_TIMEOUT(!session.activeMeetingNoteId(), waitMs);
            // No second message contradicts it.
            QVERIFY2(heard.isEmpty(), qPrintable(heard.join(" | ")));
            const auto saved = storedMeeting(meeting);
            QVERIFY(saved);
            QVERIFY(saved->totalMeetingTime > 0);

            // Resume before any space is freed: the same story, in the same words, and nothing records.
            QAbstractButton* resume = buttonSaying(window, QStringLiteral("Resume Recording"));
            QVERIFY(resume);
            resume->click();
            const QString diskFull = QStringLiteral(
                "The disk is full, so nothing can be recorded. Free some disk space, then try again.");
            QVERIFY(toastSaying(window, diskFull));
            const QStringList alerts = recordingErrorAlerts(window);
            qInfo("a Resume on the full disk: toasts \"%s\", alerts \"%s\"", qPrintable(heard.join(" | ")),
                  qPrintable(alerts.join(" | ")));
            QCOMPARE(heard, QStringList{diskFull});
            for (const QString& alert : alerts)
                QCOMPARE(alert, diskFull);
            QVERIFY(!session.isRecording());
            QCOMPARE(notices(window), QStringList{notice});

            // Space freed, Resume records again and the notice leaves.
            QVERIFY(QFile::remove(filler));
            resume = buttonSaying(window, QStringLiteral("Resume Recording"));
            QVERIFY(resume);
            resume->click();
            QTRY_VERIFY_WITH_TIMEOUT(session.isRecording(), waitMs);
            QTRY_VERIFY(notices(window).isEmpty());
            controller.queuePendingMeetingAction(NavigationState::PendingMeetingAction::Kind::stopRecording);
            QTRY_VERIFY_WITH_TIMEOUT(!session.isRecording() && !session.activeMeetingNoteId(), waitMs);
        });
    }

    // The store shares the full disk: the meeting can't be saved either. One
    // message says so and what the store holds of it, as it holds it; once
    // space is freed, going back to the list from the meeting saves it.
    void aFullDiskForTheMeetingTooSaysWhatIsStored() {
        const qint64 left = RecordingRoom::neededBytes(shortChunkSeconds) + 256 * 1024;
        whenTheDiskFillsUnderAMeeting("size=5m", false, left, [&](const DiskStoppedMeeting& stopped) {
            auto& [controller, window, heard, meeting, notice, filler] = stopped;
            RecordingViewModel& session = RecordingViewModel::shared();
            const QString why = QStringLiteral(
                "Recording stopped because the disk is full. The meeting could not be saved either. ");
            QVERIFY2(notice.startsWith(why), qPrintable(notice));
            QVERIFY2(
                notice.endsWith(QStringLiteral(
                    " and go back to the list, which saves it; Resume Recording then goes on recording it.")),
                qPrintable(notice));
            QVERIFY2(readsAsTheUsers(notice), qPrintable(notice));
            // No second message contradicts it, and the meeting is still held.
            QVERIFY2(heard.isEmpty(), qPrintable(heard.join(" | ")));
            QCOMPARE(session.activeMeetingNoteId(), meeting);
            // What it says is stored is what the store holds.
            const auto stored = storedMeeting(meeting);
            const QString storedAs = QStringLiteral("It is stored as it stood after ");
            if (notice.contains(storedAs)) {
                QVERIFY(stored);
                const QString after =
                    notice.mid(notice.indexOf(storedAs) + storedAs.size()).section(';', 0, 0);
                QCOMPARE(formatMeetingDuration(stored->totalMeetingTime), after);
            } else {
                QVERIFY2(notice.contains(QStringLiteral("Nothing of this recording is stored yet")),
                         qPrintable(notice));
                QVERIFY(!stored || stored->totalMeetingTime < 1);
            }

            // What it says to do: free space, open the meeting (from the list, or
            // with Recording > Start when the list does not show it), then back to the list.
            QVERIFY(QFile::remove(filler));
            auto* meetings = window->findChild<MeetingsView*>();
            QVERIFY(meetings);
            if (notice.contains(QStringLiteral("Recording > Start")))
                controller.queuePendingMeetingAction(
                    NavigationState::PendingMeetingAction::Kind::startRecording);
            else
                meetings->navigation().meetingNavigationPath = QList<QUuid>{meeting};
            QTRY_COMPARE_WITH_TIMEOUT(controller.navigationState().presentedMeetingID(), meeting, waitMs);
            QVERIFY(!session.isRecording());
            meetings->navigation().meetingNavigationPath = QList<QUuid>();
            QTRY_VERIFY_WITH_TIMEOUT(!session.activeMeetingNoteId(), waitMs);
            QVERIFY2(heard.isEmpty(), qPrintable(heard.join(" | ")));
            // Saved now, the notice says so, and how to go on.
            QTRY_COMPARE(notices(window),
                         QStringList{QStringLiteral(
                             "Recording stopped because the disk is full. The meeting so far is "
                             "saved. Free some disk space first, then open the meeting and click "
                             "Resume Recording.")});
            qInfo("once saved, the window says: %s", qPrintable(notices(window).join(" | ")));
            const auto saved = storedMeeting(meeting);
            QVERIFY(saved);
            QVERIFY(saved->totalMeetingTime >= (stored ? stored->totalMeetingTime : 0));
        });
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
        QVERIFY2(messages.last().contains(
                     QStringLiteral("sound server (PulseAudio or PipeWire) can't be reached")),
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

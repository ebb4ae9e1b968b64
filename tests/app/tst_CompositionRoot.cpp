/*
 * Tests a CompositionRoot from both ends: which objects it hands out while it lives, and what is
 * on disk once it is destroyed. In all but the first test the root sits in an inner block, so the
 * closing brace is the step under test and the checks after it read files, registrations or the
 * thread list. One TemporaryHome serves the whole run, so what one test stores may still be there
 * for the next. The order of the tests therefore matters: the check that no database file exists
 * yet must run before any test that opens the store.
 */
#include "app/CompositionRoot.h"

#include "ai/KeychainManager.h"
#include "ai/OpenAIManager.h"
#include "audio/RecordingService.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "session/NotificationDelegate.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "store/SQLiteManager.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"
#include "transcription/RecordingManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

// The root hands out what it built and registered, opens the notes store only
// when asked, and at its end lets the store's queued writes, the settings'
// pending change and a key still waiting to be saved reach their files, as do
// the last chunk and the metadata of a recording stopped just before; a process
// may make and end roots one after another.
class tst_CompositionRoot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }
    void cleanupTestCase() { m_home.reset(); }

    // Addresses are compared, not values, so an equal copy of a service would fail. The file is
    // looked for before and after services.session(), because that call is what makes the database
    // appear; a use of the store placed above the first check would break it.
    void theServicesAreTheRegisteredOnesAndTheStoreWaitsToBeAskedFor() {
        CompositionRoot root;
        const AppServices services = root.services();
        QCOMPARE(&services.openAIManager, &OpenAIManager::shared());
        QCOMPARE(&services.recordingManager, &RecordingManager::shared());
        QCOMPARE(&services.notificationDelegate, &NotificationDelegate::shared());
        QVERIFY(!QFileInfo::exists(SQLiteManager::defaultDatabasePath()));

        RecordingViewModel& session = services.session();
        QVERIFY(QFileInfo::exists(SQLiteManager::defaultDatabasePath()));
        QCOMPARE(&session, &RecordingViewModel::shared());
        QCOMPARE(&services.notifier(), &DatabaseNotifier::shared());
        QCOMPARE(&root.databaseManager(), &DatabaseManager::shared());
        QCOMPARE(services.notifier().openProblem(), std::nullopt);
    }

    void thePlatformServicesAreTheRootsWhileItLives() {
        // The test program's own, as a test registers them.
        UserDefaults* programDefaults = &UserDefaults::standard();
        // Both pointers are taken before the root exists, since inside the block the same calls
        // give the root's own objects. After the block the old addresses must come back, which
        // shows that the root restores the earlier registration and does not just clear its own.
        NotificationCenter* programCommandBus = &NotificationCenter::defaultCenter();
        {
            CompositionRoot root;
            const AppServices services = root.services();
            QVERIFY(&UserDefaults::standard() != programDefaults);
            QVERIFY(&NotificationCenter::defaultCenter() != programCommandBus);
            QCOMPARE(&services.defaults, &UserDefaults::standard());
            QCOMPARE(&services.commandBus, &NotificationCenter::defaultCenter());
            QCOMPARE(&services.userNotifications, &UserNotificationCenter::current());
        }
        QCOMPARE(&UserDefaults::standard(), programDefaults);
        QCOMPARE(&NotificationCenter::defaultCenter(), programCommandBus);
    }

    // Nothing waits or flushes between set() and the closing brace, so the value can only be in
    // the file if ending the root writes it. A wait added here would let the pending write finish
    // by itself and the test would prove nothing.
    void aSettingsChangeMadeAsTheRootEndsReachesTheFile() {
        const QString file = QDir(Paths::configDirectory()).filePath(QStringLiteral("defaults.json"));
        {
            CompositionRoot root;
            root.services().defaults.set(QStringLiteral("keptAtQuit"), QStringLiteral("yes"));
        }
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(written.readAll()).object().value(QStringLiteral("keptAtQuit")).toString(),
                 QStringLiteral("yes"));
    }

    void aKeyTypedAsTheRootEndsReachesTheKeychain() {
        const QString typed = QStringLiteral("sk-typed-at-quit-0123456789abcdef");
        {
            CompositionRoot root;
            // Assigned straight to the member, with no save requested, so storing the key is left
            // to the end of the root.
            root.services().openAIManager.m_apiKey = typed;
        }
        QCOMPARE(KeychainManager::read(*KeychainManager::account(APIProvider::openAI)), std::optional<QString>(typed));
    }

    void aWriteQueuedAsTheRootEndsReachesTheFile() {
        Note note;
        note.title = QStringLiteral("Kept at quit");
        {
            CompositionRoot root;
            root.notifier().saveNote(note, false);
        }
        // The root and its store are gone by now, so the file is opened afresh. The reader gets
        // its own settings file, reader.json, which keeps it apart from the defaults.json that the
        // roots use.
        SQLiteManager reopened(SQLiteManager::defaultDatabasePath());
        UserDefaults defaults(SettingsFileWriter::shared(), m_home->filePath(QStringLiteral("reader.json")));
        DatabaseManager reader(reopened, defaults);
        const auto notes = reader.loadNotes();
        QVERIFY(notes.ok());
        // Looked up by id, not by position or count, so notes stored by other tests in the same
        // home do no harm.
        const auto kept = std::find_if(notes.value().begin(), notes.value().end(),
                                       [&note](const Note& stored) { return stored.id == note.id; });
        // Must come before the dereference below: on failure QVERIFY returns from the test, so an
        // end iterator is never read.
        QVERIFY(kept != notes.value().end());
        QCOMPARE(kept->title, note.title);
    }

    // Two roots one after the other, each ended just after a recording stopped:
    // each finishes the work of that recording and leaves none of its threads
    // behind (the recording's queues, the speech engine's thread).
    void eachRootEndsWithItsRecordingsWorkAndThreads() {
        AudioHarness audio;
        QVERIFY(audio.isReady());
        for (int round = 0; round < 2; ++round) {
            QString folder;
            {
                CompositionRoot root;
                RecordingManager& manager = root.services().recordingManager;
                // Empty until the callback runs, which tells "no answer yet" from "failed".
                // QTRY_VERIFY keeps the event loop turning while it waits.
                std::optional<Result<void>> started;
                manager.startRecording(false, [&](Result<void> outcome) { started = outcome; });
                QTRY_VERIFY(started.has_value());
                // The conditional keeps error() from being asked of a successful result.
                QVERIFY2(started->ok(), qPrintable(started->ok() ? QString() : started->error().description));
                // Copied out as a plain string, because the service it comes from cannot be asked
                // once the root has ended.
                folder = manager.recordingService()->recordingFolderURL().toLocalFile();
                // contains() on a string list matches whole entries, so these literals must equal
                // the shortened 15-character names exactly. Seeing the threads here gives meaning
                // to their absence after the block.
                QVERIFY(threadNames().contains(QStringLiteral("e.chunkHandOver")));
                QVERIFY(threadNames().contains(QStringLiteral("com.brindlequor")));
                // The block ends right after this call with no wait, so the last chunk and the
                // metadata are still the root's to finish.
                manager.stopRecording();
            }
            const QDir recorded(folder);
            QVERIFY(QFileInfo::exists(recorded.filePath(QStringLiteral("recording_metadata.json"))));
            QVERIFY(AudioWav::read(recorded.filePath(QStringLiteral("mic_audio_0.wav"))).valid);
            const QStringList left = threadNames();
            for (const auto& name : {"e.chunkHandOver", "icrophoneWriter", "com.brindlequor"})
                QVERIFY2(!left.contains(QLatin1String(name)), name);
        }
    }

private:
    // The names of the process's threads now, as the system shows them (at most 15 characters).
    static QStringList threadNames() {
        QStringList names;
        // On Linux this directory holds one entry for each thread of the process.
        for (const auto& task :
             QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            // A thread may end between the listing and this open; its file is then gone and the
            // thread is skipped. The trim below drops the newline that ends the name.
            if (comm.open(QIODevice::ReadOnly))
                names.append(QString::fromUtf8(comm.readAll().trimmed()));
        }
        return names;
    }

    // Reset in cleanupTestCase, so the home goes while the application object made by QTEST_MAIN
    // still exists.
    std::unique_ptr<TemporaryHome> m_home;
};

QTEST_MAIN(tst_CompositionRoot)
#include "tst_CompositionRoot.moc"

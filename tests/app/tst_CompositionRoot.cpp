#include "app/CompositionRoot.h"

#include "ai/KeychainManager.h"
#include "ai/OpenAIManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "session/NotificationDelegate.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "store/SQLiteManager.h"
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
// pending change and a key still waiting to be saved reach their files.
class tst_CompositionRoot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }
    void cleanupTestCase() { m_home.reset(); }

    void theServicesAreTheRegisteredOnesAndTheStoreWaitsToBeAskedFor() {
        CompositionRoot root;
        const AppServices services = root.services();
        QCOMPARE(services.openAIManager, &OpenAIManager::shared());
        QCOMPARE(services.recordingManager, &RecordingManager::shared());
        QCOMPARE(services.notificationDelegate, &NotificationDelegate::shared());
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
        NotificationCenter* programCommandBus = &NotificationCenter::defaultCenter();
        {
            CompositionRoot root;
            const AppServices services = root.services();
            QVERIFY(&UserDefaults::standard() != programDefaults);
            QVERIFY(&NotificationCenter::defaultCenter() != programCommandBus);
            QCOMPARE(services.defaults, &UserDefaults::standard());
            QCOMPARE(services.commandBus, &NotificationCenter::defaultCenter());
            QCOMPARE(services.userNotifications, &UserNotificationCenter::current());
        }
        QCOMPARE(&UserDefaults::standard(), programDefaults);
        QCOMPARE(&NotificationCenter::defaultCenter(), programCommandBus);
    }

    void aSettingsChangeMadeAsTheRootEndsReachesTheFile() {
        const QString file = QDir(Paths::configDirectory()).filePath(QStringLiteral("defaults.json"));
        {
            CompositionRoot root;
            root.services().defaults->set(QStringLiteral("keptAtQuit"), QStringLiteral("yes"));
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
            root.services().openAIManager->m_apiKey = typed;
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
        SQLiteManager reopened(SQLiteManager::defaultDatabasePath());
        UserDefaults defaults(m_home->filePath(QStringLiteral("reader.json")));
        DatabaseManager reader(reopened, defaults);
        const auto notes = reader.loadNotes();
        QVERIFY(notes.ok());
        const auto kept = std::find_if(notes.value().begin(), notes.value().end(),
                                       [&note](const Note& stored) { return stored.id == note.id; });
        QVERIFY(kept != notes.value().end());
        QCOMPARE(kept->title, note.title);
    }

private:
    std::unique_ptr<TemporaryHome> m_home;
};

QTEST_MAIN(tst_CompositionRoot)
#include "tst_CompositionRoot.moc"

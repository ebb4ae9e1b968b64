/*
 * Checks a settings store that answers reads from memory at once while its file is written later
 * from another thread. The tests share one file path and one shared writer, so the folder is
 * removed after each of them. What has been saved is checked either through a second settings
 * object, which also sees changes still waiting to be written, or by parsing the file directly.
 * Where a write is only due soon the tests poll, and where it is promised to be finished they read
 * the file once. Log lines are caught through a sink, so a failed write can be observed too.
 */
#include "platform/Log.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"

#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <mutex>
#include <thread>

class tst_UserDefaults : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    QString path() const { return m_home.filePath("settings/defaults.json"); }

    std::mutex m_logMutex;
    QByteArrayList m_logged; // guarded by m_logMutex: the settings write from their own thread
    QByteArrayList loggedLines() {
        std::lock_guard lock(m_logMutex);
        return m_logged;
    }

private slots:
    void initTestCase() {
        // The sink captures this object, so cleanupTestCase() takes it out again before the object
        // goes away.
        Log::setSink([this](Log::Level, const QByteArray&, const QByteArray& line) {
            std::lock_guard lock(m_logMutex);
            m_logged.append(line);
        });
    }
    void cleanupTestCase() { Log::setSink({}); }
    void init() {
        // Clearing the lines for each test lets a test compare the number of lines with its own
        // failures alone.
        std::lock_guard lock(m_logMutex);
        m_logged.clear();
    }
    // Removes the whole folder and not just the file, so copies kept aside under other names do
    // not reach the next test.
    void cleanup() { QDir(QFileInfo(path()).absolutePath()).removeRecursively(); }

    void valuesKeepTheirTypesAcrossInstances() {
        {
            UserDefaults defaults(SettingsFileWriter::shared(), path());
            defaults.set("flag", true);
            defaults.set("chunkDurationSeconds", 30);
            defaults.set("transcriptionMethod", QStringLiteral("Parakeet (Local)"));
            defaults.set("downloadedWhisperKitModels", QJsonArray{"tiny", "base"});
            // The length is given because the first byte is zero, which would otherwise end the
            // string and leave it empty.
            defaults.setData("blob", QByteArray("\x00\x01\xff", 3));
        }
        UserDefaults reread(SettingsFileWriter::shared(), path());
        QCOMPARE(reread.boolean("flag"), std::optional(true));
        QCOMPARE(reread.number("chunkDurationSeconds"), std::optional(30.0));
        QCOMPARE(reread.integerValue("chunkDurationSeconds"), 30);
        QCOMPARE(reread.string("transcriptionMethod"), std::optional(QStringLiteral("Parakeet (Local)")));
        QCOMPARE(reread.stringList("downloadedWhisperKitModels"), std::optional(QStringList{"tiny", "base"}));
        QCOMPARE(reread.data("blob"), std::optional(QByteArray("\x00\x01\xff", 3)));
        QVERIFY(!reread.dictionary("blob")); // data is not a dictionary
    }

    void typedReadsTellAbsentFromAnotherType_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("isString");
        QTest::addColumn<bool>("isStringList");
        QTest::newRow("string") << QJsonValue("x") << true << false;
        QTest::newRow("number") << QJsonValue(3) << false << false;
        QTest::newRow("string list") << QJsonValue(QJsonArray{"a", "b"}) << false << true;
        // With no element to contradict it, an empty list reads as a string list, while one number
        // among the strings below makes the whole read fail instead of being skipped.
        QTest::newRow("empty list") << QJsonValue(QJsonArray{}) << false << true;
        QTest::newRow("mixed list") << QJsonValue(QJsonArray{"a", 1}) << false << false;
    }
    void typedReadsTellAbsentFromAnotherType() {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, isString);
        QFETCH(bool, isStringList);
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        QVERIFY(!defaults.contains("key"));
        // A typed read gives no value both for an absent key and for a value of another type;
        // contains() is what tells the two apart.
        QVERIFY(!defaults.string("key"));
        defaults.set("key", stored);
        QVERIFY(defaults.contains("key"));
        QCOMPARE(defaults.string("key").has_value(), isString);
        QCOMPARE(defaults.stringList("key").has_value(), isStringList);
    }

    void changesAreAnnouncedPerKey() {
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
        defaults.set("a", 1);
        defaults.remove("a");
        // One signal for the set and one for the remove, each carrying the key as its first
        // argument.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QVERIFY(!defaults.contains("a"));
    }

    // Takes an argument, so the test runner does not call this slot as a test, although it stands
    // among them. The folder is made first because cleanup() removes it.
    void writeSettingsFile(const QByteArray& content) {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    static QByteArray contentOf(const QString& filePath) {
        QFile file(filePath);
        // The marker keeps a file that is not there distinct from an empty one, which matters for
        // the row whose content is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void anUnreadableFileIsKeptAsideNotOverwritten_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{ not json");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
    }
    void anUnreadableFileIsKeptAsideNotOverwritten() {
        QFETCH(QByteArray, content);
        writeSettingsFile(content);
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        QVERIFY(!defaults.contains("a"));
        QCOMPARE(defaults.unreadableFileKeptAt(), path() + ".unreadable");
        // Causes a new settings file to be written at the original path; the copy kept aside must
        // still hold the old bytes after it.
        defaults.set("a", 1);
        QCOMPARE(contentOf(path() + ".unreadable"), content);
    }

    // Even root cannot open a folder as the settings file.
    void aFileThatCannotBeOpenedIsKeptAside() {
        // Creating a folder below the path turns the path itself into a folder.
        QVERIFY(QDir().mkpath(path() + "/inside"));
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        QCOMPARE(defaults.unreadableFileKeptAt(), path() + ".unreadable");
        // The folder is moved as it stands, with its contents.
        QVERIFY(QFileInfo(path() + ".unreadable/inside").isDir());
        defaults.set("a", 1);
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), path()).integerValue("a"), 1);
    }

    void aSecondUnreadableFileKeepsTheFirstCopy() {
        writeSettingsFile("first damage");
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), path()).unreadableFileKeptAt(),
                 path() + ".unreadable");
        // The first damaged file has been moved away by now, so this creates a new one at the same
        // path, and the name for its copy is already taken.
        writeSettingsFile("second damage");
        const UserDefaults second(SettingsFileWriter::shared(), path());
        QCOMPARE(second.unreadableFileKeptAt(), path() + ".unreadable.2");
        QCOMPARE(contentOf(path() + ".unreadable"), QByteArray("first damage"));
        QCOMPARE(contentOf(path() + ".unreadable.2"), QByteArray("second damage"));
    }

    void aReadableOrAbsentFileIsNotReported() {
        QVERIFY(UserDefaults(SettingsFileWriter::shared(), path()).unreadableFileKeptAt().isEmpty());
        UserDefaults(SettingsFileWriter::shared(), path()).set("a", 1);
        const UserDefaults reread(SettingsFileWriter::shared(), path());
        QVERIFY(reread.unreadableFileKeptAt().isEmpty());
        QCOMPARE(reread.integerValue("a"), 1);
    }

    // What the file on disk holds under `key`, read behind the settings' back.
    QJsonValue onDisk(const QString& key) const {
        // A missing file, content that does not parse and an absent key all give Undefined, so
        // polling can start before the first write has happened.
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return QJsonValue::Undefined;
        return QJsonDocument::fromJson(file.readAll()).object().value(key);
    }

    void aChangeIsReadAtOnceAndReachesTheFileSoon() {
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        defaults.set("first", 1);
        QTRY_COMPARE_WITH_TIMEOUT(onDisk("first"), QJsonValue(1), 2000);
        defaults.set("second", QStringLiteral("two"));
        defaults.remove("first");
        // Read without waiting: the object answers with the new state whether or not the file has
        // caught up.
        QCOMPARE(defaults.string("second"), std::optional(QStringLiteral("two")));
        QVERIFY(!defaults.contains("first"));
        QTRY_COMPARE_WITH_TIMEOUT(onDisk("second"), QJsonValue("two"), 2000);
        QCOMPARE(onDisk("first"), QJsonValue(QJsonValue::Undefined));
    }

    void aSettingsObjectOpenedLaterSeesChangesNotYetOnDisk() {
        UserDefaults first(SettingsFileWriter::shared(), path());
        first.set("a", 1);
        first.remove("a");
        first.set("b", 2);
        // The first object is still alive and nothing has waited for the file, so its changes may
        // still be pending; the writer both objects share is what can supply them.
        const UserDefaults second(SettingsFileWriter::shared(), path());
        QVERIFY(!second.contains("a"));
        QCOMPARE(second.integerValue("b"), 2);
    }

    void destructionLeavesEveryChangeOnDisk() {
        {
            UserDefaults defaults(SettingsFileWriter::shared(), path());
            for (int i = 0; i < 50; ++i)
                defaults.set(QStringLiteral("k%1").arg(i), i);
        }
        // Read once without polling: the destructor must not return before the last of the 50
        // changes is written.
        QCOMPARE(onDisk("k49"), QJsonValue(49));
    }

    void quittingLeavesEveryChangeOnDisk() {
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        // A zero timer fires only once exec() is running; calling quit() before that would have no
        // effect and exec() would not return.
        QTimer::singleShot(0, [&defaults] {
            defaults.set("lastChange", true);
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        // defaults is still alive here, so the write cannot have come from its destructor.
        QCOMPARE(onDisk("lastChange"), QJsonValue(true));
    }

    // A file where the settings folder should be makes every write fail, even for root.
    void aFailedWriteKeepsTheValuesAndALaterChangeRetries() {
        const auto folder = QFileInfo(path()).absolutePath();
        QFile blocker(folder);
        // Opening for writing creates a plain file under the folder's name, so the folder cannot
        // be made and the settings file has no place to go.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        defaults.set("secretish", QStringLiteral("sk-do-not-log"));
        // The write is tried on another thread, so this waits for the first failure to be logged
        // before the next change is made.
        QTRY_COMPARE_WITH_TIMEOUT(loggedLines().size(), 1, 2000);
        defaults.set("second", 2);
        QVERIFY(!defaults.flush());
        QCOMPARE(loggedLines().size(), 1); // the cause once, not once per change
        QVERIFY(loggedLines().first().contains("Could not write the settings file"));
        QVERIFY(!loggedLines().join().contains("sk-do-not-log"));
        QCOMPARE(defaults.string("secretish"), std::optional(QStringLiteral("sk-do-not-log")));
        // A second object gets the value too, although no write has succeeded.
        QCOMPARE(UserDefaults(SettingsFileWriter::shared(), path()).integerValue("second"), 2);

        QVERIFY(QFile::remove(folder));
        // With the blocker gone, this change sets off a new write, and that write must carry the
        // earlier values that failed as well as the new one.
        defaults.set("third", 3);
        QTRY_COMPARE_WITH_TIMEOUT(onDisk("third"), QJsonValue(3), 2000);
        QCOMPARE(onDisk("secretish"), QJsonValue("sk-do-not-log"));
    }

    void changesAreAnnouncedOnTheChangingThread() {
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        std::thread::id announcedOn;
        // A direct connection runs the slot on the emitting thread. The default kind would queue
        // it for the thread defaults lives on, and no event loop runs here to deliver it.
        connect(&defaults, &UserDefaults::valueChanged, &defaults,
                [&announcedOn] { announcedOn = std::this_thread::get_id(); }, Qt::DirectConnection);
        std::thread::id changedOn;
        std::thread([&] {
            changedOn = std::this_thread::get_id();
            defaults.set("a", 1);
        }).join();
        // If no signal came, announcedOn would still be the empty id and differ from changedOn, so
        // this also proves the announcement was made.
        QCOMPARE(announcedOn, changedOn);
    }

    void concurrentWritersLoseNothing() {
        UserDefaults defaults(SettingsFileWriter::shared(), path());
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i)
                    defaults.set(QStringLiteral("k%1_%2").arg(t).arg(i), i);
            });
        for (auto& w : writers)
            w.join();
        UserDefaults reread(SettingsFileWriter::shared(), path());
        // Each writer sets its keys in order from 0 to 24, so the check takes the last key of each
        // of the four, k0_24 to k3_24.
        for (int t = 0; t < 4; ++t)
            QCOMPARE(reread.integerValue(QStringLiteral("k%1_24").arg(t)), 24);
    }
};

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_UserDefaults.moc"

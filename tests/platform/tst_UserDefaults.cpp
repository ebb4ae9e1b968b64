#include "platform/UserDefaults.h"

#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

class tst_UserDefaults : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    QString path() const { return m_home.filePath("settings/defaults.json"); }

private slots:
    void cleanup() { QDir(QFileInfo(path()).absolutePath()).removeRecursively(); }

    void valuesKeepTheirTypesAcrossInstances() {
        {
            UserDefaults defaults(path());
            defaults.set("flag", true);
            defaults.set("chunkDurationSeconds", 30);
            defaults.set("transcriptionMethod", QStringLiteral("Parakeet (Local)"));
            defaults.set("downloadedWhisperKitModels", QJsonArray{"tiny", "base"});
            defaults.setData("blob", QByteArray("\x00\x01\xff", 3));
        }
        UserDefaults reread(path());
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
        QTest::newRow("empty list") << QJsonValue(QJsonArray{}) << false << true;
        QTest::newRow("mixed list") << QJsonValue(QJsonArray{"a", 1}) << false << false;
    }
    void typedReadsTellAbsentFromAnotherType() {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, isString);
        QFETCH(bool, isStringList);
        UserDefaults defaults(path());
        QVERIFY(!defaults.contains("key"));
        QVERIFY(!defaults.string("key"));
        defaults.set("key", stored);
        QVERIFY(defaults.contains("key"));
        QCOMPARE(defaults.string("key").has_value(), isString);
        QCOMPARE(defaults.stringList("key").has_value(), isStringList);
    }

    void changesAreAnnouncedPerKey() {
        UserDefaults defaults(path());
        QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
        defaults.set("a", 1);
        defaults.remove("a");
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QVERIFY(!defaults.contains("a"));
    }

    void writeSettingsFile(const QByteArray& content) {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    static QByteArray contentOf(const QString& filePath) {
        QFile file(filePath);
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
        UserDefaults defaults(path());
        QVERIFY(!defaults.contains("a"));
        QCOMPARE(defaults.unreadableFileKeptAt(), path() + ".unreadable");
        defaults.set("a", 1);
        QCOMPARE(contentOf(path() + ".unreadable"), content);
    }

    // Even root cannot open a folder as the settings file.
    void aFileThatCannotBeOpenedIsKeptAside() {
        QVERIFY(QDir().mkpath(path() + "/inside"));
        UserDefaults defaults(path());
        QCOMPARE(defaults.unreadableFileKeptAt(), path() + ".unreadable");
        QVERIFY(QFileInfo(path() + ".unreadable/inside").isDir());
        defaults.set("a", 1);
        QCOMPARE(UserDefaults(path()).integerValue("a"), 1);
    }

    void aSecondUnreadableFileKeepsTheFirstCopy() {
        writeSettingsFile("first damage");
        QCOMPARE(UserDefaults(path()).unreadableFileKeptAt(), path() + ".unreadable");
        writeSettingsFile("second damage");
        const UserDefaults second(path());
        QCOMPARE(second.unreadableFileKeptAt(), path() + ".unreadable.2");
        QCOMPARE(contentOf(path() + ".unreadable"), QByteArray("first damage"));
        QCOMPARE(contentOf(path() + ".unreadable.2"), QByteArray("second damage"));
    }

    void aReadableOrAbsentFileIsNotReported() {
        QVERIFY(UserDefaults(path()).unreadableFileKeptAt().isEmpty());
        UserDefaults(path()).set("a", 1);
        const UserDefaults reread(path());
        QVERIFY(reread.unreadableFileKeptAt().isEmpty());
        QCOMPARE(reread.integerValue("a"), 1);
    }

    void concurrentWritersLoseNothing() {
        UserDefaults defaults(path());
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i)
                    defaults.set(QStringLiteral("k%1_%2").arg(t).arg(i), i);
            });
        for (auto& w : writers)
            w.join();
        UserDefaults reread(path());
        for (int t = 0; t < 4; ++t)
            QCOMPARE(reread.integerValue(QStringLiteral("k%1_24").arg(t)), 24);
    }
};

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_UserDefaults.moc"

#include "ai/ServerAddress.h"

#include <QTest>

class tst_ServerAddress : public QObject {
    Q_OBJECT
private slots:
    void splitAndJoin_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("without");
        QTest::addColumn<QString>("userInfo");
        QTest::newRow("user and password") << "http://user:secret@host:1234/v1"
                                           << "http://host:1234/v1"
                                           << "user:secret";
        QTest::newRow("user only") << "https://me@lm.example/v1"
                                   << "https://lm.example/v1"
                                   << "me";
        QTest::newRow("at sign in the password") << "http://me:p@ss@host/v1"
                                                 << "http://host/v1"
                                                 << "me:p@ss";
        QTest::newRow("encoded password") << "http://me:p%40ss@host"
                                          << "http://host"
                                          << "me:p%40ss";
        QTest::newRow("blanks around are kept") << "  http://u:p@h:1/v1 \n"
                                                << "  http://h:1/v1 \n"
                                                << "u:p";
        QTest::newRow("space inside") << "http://u:p@h:1/my v1"
                                      << "http://h:1/my v1"
                                      << "u:p";
        QTest::newRow("none") << "http://127.0.0.1:1234/v1"
                              << "http://127.0.0.1:1234/v1"
                              << "";
        QTest::newRow("at sign in the path") << "http://host/v1/@me"
                                             << "http://host/v1/@me"
                                             << "";
        QTest::newRow("at sign in the query") << "http://host?who=a@b"
                                              << "http://host?who=a@b"
                                              << "";
        QTest::newRow("no scheme") << "user:secret@host/v1"
                                   << "user:secret@host/v1"
                                   << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void splitAndJoin() {
        QFETCH(QString, text);
        QFETCH(QString, without);
        QFETCH(QString, userInfo);
        const auto parts = ServerAddress::split(text);
        QCOMPARE(parts.withoutUserInfo, without);
        QCOMPARE(parts.userInfo, userInfo);
        if (!userInfo.isEmpty())
            QCOMPARE(ServerAddress::withUserInfo(parts.withoutUserInfo, parts.userInfo), text);
    }

    void joiningLeavesAnAddressWithItsOwnUserInformation() {
        QCOMPARE(ServerAddress::withUserInfo("http://a:b@host/v1", "c:d"),
                 QStringLiteral("http://a:b@host/v1"));
        QCOMPARE(ServerAddress::withUserInfo("http://host/v1", ""), QStringLiteral("http://host/v1"));
        QCOMPARE(ServerAddress::withUserInfo("/v1", "c:d"), QStringLiteral("/v1"));
    }
};

QTEST_GUILESS_MAIN(tst_ServerAddress)
#include "tst_ServerAddress.moc"

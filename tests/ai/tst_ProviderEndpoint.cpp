#include "ai/ProviderEndpoint.h"

#include <QTest>
#include <QUrl>

Q_DECLARE_METATYPE(APIProvider)

// The providers' fixed addresses and which typed addresses can reach a server.
class tst_ProviderEndpoint : public QObject {
    Q_OBJECT
private slots:
    void cloudServicesHaveFixedAddresses_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("local");
        QTest::newRow("OpenAI") << APIProvider::openAI << "https://api.openai.com/v1" << false;
        QTest::newRow("OpenRouter") << APIProvider::openRouter << "https://openrouter.ai/api/v1" << false;
        QTest::newRow("LM Studio") << APIProvider::lmStudio << "" << true;
        QTest::newRow("Ollama") << APIProvider::ollama << "" << true;
        QTest::newRow("on-device") << APIProvider::appleIntelligence << "" << false;
    }
    void cloudServicesHaveFixedAddresses() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, address);
        QFETCH(bool, local);
        QCOMPARE(ProviderEndpoint::cloudBaseURL(provider), address);
        QCOMPARE(ProviderEndpoint::isLocalServer(provider), local);
    }

    void onlyAbsoluteWebAddressesReachAServer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("server");
        QTest::newRow("http") << "http://127.0.0.1:1234/v1" << true;
        QTest::newRow("https with user") << "https://me:pw@llm.example/v1" << true;
        QTest::newRow("no scheme") << "127.0.0.1:1234/v1" << false;
        QTest::newRow("relative") << "/v1" << false;
        QTest::newRow("no host") << "http:///v1" << false;
        QTest::newRow("other scheme") << "ftp://llm.example/v1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyAbsoluteWebAddressesReachAServer() {
        QFETCH(QString, text);
        QFETCH(bool, server);
        QCOMPARE(ProviderEndpoint::isServerAddress(QUrl(text, QUrl::StrictMode)), server);
    }

    void localAddressGetsItsApiPath() {
        QCOMPARE(ProviderEndpoint::normalizeLocalBaseURL(" http://h:1// ", APIProvider::ollama),
                 QStringLiteral("http://h:1/v1"));
        QCOMPARE(ProviderEndpoint::normalizeLocalBaseURL(" http://h:1// ", APIProvider::openRouter),
                 QStringLiteral("http://h:1//"));
    }
};

QTEST_GUILESS_MAIN(tst_ProviderEndpoint)
#include "tst_ProviderEndpoint.moc"

#include "ai/OpenRouterModelCatalog.h"

#include "support/FakeOpenAIServer.h"

#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Validation = OpenRouterModelCatalog::Validation;

Q_DECLARE_METATYPE(FakeOpenAIServer::Reply)

// The catalogue download, its cache and every line the model check can show,
// against a local server standing in for OpenRouter.
class tst_OpenRouterModelCatalog : public QObject {
    Q_OBJECT
private:
    static constexpr auto catalogPath = "/api/v1/models";
    static inline const QByteArray listing =
        R"({"data":[{"id":"openai/gpt-4o","canonical_slug":"openai/gpt-4o-2024-05-13","name":"GPT-4o"},)"
        R"({"id":"google/gemini-2.0-flash-lite-001","canonical_slug":null},{"id":"meta/llama"}]})";

    std::unique_ptr<FakeOpenAIServer> m_server;
    std::chrono::steady_clock::time_point m_now;
    std::unique_ptr<OpenRouterModelCatalog> m_catalog;

    void makeCatalog(QUrl origin, std::chrono::milliseconds timeout = 60s) {
        OpenRouterModelCatalog::Options options;
        options.origin = std::move(origin);
        options.timeout = timeout;
        options.clock = [this] { return m_now; };
        m_catalog = std::make_unique<OpenRouterModelCatalog>(options);
    }

    std::optional<Validation> validate(const QString& model, const QString& key = QStringLiteral("sk-or-key"),
                                       const QString& siteUrl = QString(),
                                       const QString& siteName = QStringLiteral("BrindleQuorum")) {
        std::optional<Validation> outcome;
        QObject context;
        m_catalog->validateOpenRouterModel(model, key, siteUrl, siteName, &context,
                                           [&outcome](Validation validation) { outcome = validation; });
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 5000))
            return std::nullopt;
        return outcome;
    }

    int catalogRequests() const {
        return int(std::count_if(m_server->requests().begin(), m_server->requests().end(),
                                 [](const auto& request) { return request.path == QLatin1String(catalogPath); }));
    }

private slots:
    void init() {
        m_server = std::make_unique<FakeOpenAIServer>();
        m_now = std::chrono::steady_clock::now();
        makeCatalog(m_server->url(QString()));
    }

    void cleanup() {
        m_catalog.reset();
        m_server.reset();
    }

    void everyLineOfTheCheck_data() {
        QTest::addColumn<FakeOpenAIServer::Reply>("reply");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("line");
        const auto json = &FakeOpenAIServer::json;
        QTest::newRow("listed id") << json(listing, 200) << "openai/gpt-4o" << true << "Model ID is valid.";
        QTest::newRow("canonical slug") << json(listing, 200) << "openai/gpt-4o-2024-05-13" << true
                                        << "Model ID is valid.";
        QTest::newRow("other letter case") << json(listing, 200) << "OpenAI/gpt-4o" << false
                                           << "Model ID not found on OpenRouter.";
        QTest::newRow("401") << json(R"({"error":{"message":"No auth credentials found"}})", 401) << "meta/llama"
                             << false << "Error: Enter a valid OpenRouter API key to validate model IDs.";
        QTest::newRow("403 error object") << json(R"({"error":{"message":"Key disabled","code":403}})", 403)
                                          << "meta/llama" << false << "Error: Key disabled";
        QTest::newRow("404 top-level message") << json(R"({"message":"No such route"})", 404) << "meta/llama"
                                               << false << "Error: No such route";
        QTest::newRow("429 both messages") << json(R"({"error":{"message":"Slow down"},"message":"Outer"})", 429)
                                           << "meta/llama" << false << "Error: Slow down";
        QTest::newRow("500 error object") << json(R"({"error":{"message":"Internal Server Error"}})", 500)
                                          << "meta/llama" << false << "Error: Internal Server Error";
        QTest::newRow("500 empty message") << json(R"({"error":{"message":""}})", 500) << "meta/llama" << false
                                           << "Error: ";
        QTest::newRow("503 empty body") << json("", 503) << "meta/llama" << false
                                        << "Error: OpenRouter rejected the request with HTTP 503.";
        QTest::newRow("message of the wrong type") << json(R"({"message":42})", 502) << "meta/llama" << false
                                                   << "Error: OpenRouter rejected the request with HTTP 502.";
        QTest::newRow("HTML error page")
            << FakeOpenAIServer::text("<html><body><h1>502 Bad Gateway</h1></body></html>", 502, "text/html")
            << "meta/llama" << false << "Error: OpenRouter rejected the request with HTTP 502.";
        QTest::newRow("malformed body") << json("{\"data\": [", 200) << "meta/llama" << false
                                        << "Error: The data couldn't be read because it isn't in the correct format.";
        QTest::newRow("no data") << json(R"({"models":[]})", 200) << "meta/llama" << false
                                 << "Error: The data couldn't be read because it is missing.";
        QTest::newRow("id of the wrong type") << json(R"({"data":[{"id":7}]})", 200) << "meta/llama" << false
                                              << "Error: The data couldn't be read because it isn't in the correct format.";
        QTest::newRow("dropped connection") << FakeOpenAIServer::dropsConnection() << "meta/llama" << false
                                            << "Error: Connection closed";
    }
    void everyLineOfTheCheck() {
        QFETCH(FakeOpenAIServer::Reply, reply);
        QFETCH(QString, model);
        QFETCH(bool, valid);
        QFETCH(QString, line);
        m_server->script(catalogPath, reply);
        const auto outcome = validate(model);
        QVERIFY(outcome);
        QCOMPARE(outcome->valid, valid);
        QCOMPARE(outcome->message, line);
    }

    void aServerThatNeverAnswersTimesOut() {
        makeCatalog(m_server->url(QString()), 300ms);
        m_server->script(catalogPath, FakeOpenAIServer::neverAnswers());
        const auto outcome = validate(QStringLiteral("meta/llama"));
        QVERIFY(outcome);
        QCOMPARE(outcome->message, QStringLiteral("Error: The request timed out."));
    }

    void aRefusedConnectionGivesTheSystemsText() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        makeCatalog(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        const auto outcome = validate(QStringLiteral("meta/llama"));
        QVERIFY(outcome);
        QCOMPARE(outcome->message, QStringLiteral("Error: Connection refused"));
    }

    void sendsTheKeyAndTheSiteHeaders() {
        m_server->script(catalogPath, FakeOpenAIServer::json(listing));
        QVERIFY(validate(QStringLiteral("meta/llama"), QStringLiteral("sk-or-v1-abc"),
                         QStringLiteral("https://example.org"), QStringLiteral("Quorum")));
        const auto& request = m_server->requests().constLast();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QString::fromLatin1(catalogPath));
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer sk-or-v1-abc"));
        QCOMPARE(request.header("HTTP-Referer"), std::optional<QByteArray>("https://example.org"));
        QCOMPARE(request.header("X-Title"), std::optional<QByteArray>("Quorum"));
    }

    void aSiteValueWithALineBreakStaysOutOfTheHeaders() {
        m_server->script(catalogPath, FakeOpenAIServer::json(listing));
        QVERIFY(validate(QStringLiteral("meta/llama"), QStringLiteral("sk-or-v1-abc"),
                         QStringLiteral("https://example.org\r\nX-Injected: 1"), QStringLiteral("Quo\nrum")));
        const auto& request = m_server->requests().constLast();
        QVERIFY(!request.header("HTTP-Referer"));
        QVERIFY(!request.header("X-Title"));
        QVERIFY(!request.header("X-Injected"));
    }

    void aKeyWithALineBreakIsNeverSent() {
        m_server->script(catalogPath, FakeOpenAIServer::json(listing));
        const auto outcome = validate(QStringLiteral("meta/llama"), QStringLiteral("sk-or\r\nX-Injected: 1"));
        QVERIFY(outcome);
        QCOMPARE(outcome->message, QStringLiteral("Error: Enter a valid OpenRouter API key to validate model IDs."));
        QCOMPARE(catalogRequests(), 0);
    }

    void theCatalogueServesForThreeHundredSeconds() {
        m_server->script(catalogPath, FakeOpenAIServer::json(listing));
        QCOMPARE(validate(QStringLiteral("meta/llama"))->valid, true);
        m_now += 299s;
        // Another key is not asked again: the catalogue is not tied to the key.
        m_server->script(catalogPath, FakeOpenAIServer::json("{}", 401));
        QCOMPARE(validate(QStringLiteral("openai/gpt-4o"), QStringLiteral("sk-or-wrong"))->message,
                 QStringLiteral("Model ID is valid."));
        QCOMPARE(catalogRequests(), 1);
        m_now += 1s;
        QCOMPARE(validate(QStringLiteral("openai/gpt-4o"))->message,
                 QStringLiteral("Error: Enter a valid OpenRouter API key to validate model IDs."));
        QCOMPARE(catalogRequests(), 2);
    }

    void aFailedDownloadKeepsTheStoredCatalogue() {
        m_server->script(catalogPath, FakeOpenAIServer::json(listing));
        QVERIFY(validate(QStringLiteral("meta/llama")));
        const auto stored = m_catalog->openRouterModelCatalog();
        m_now += 400s;
        m_server->script(catalogPath, FakeOpenAIServer::json("{}", 500));
        QCOMPARE(validate(QStringLiteral("meta/llama"))->valid, false);
        QCOMPARE(m_catalog->openRouterModelCatalog(), stored);
        QCOMPARE(stored.size(), 4);
    }

    void anEmptyCatalogueIsNeverServedFromTheCache() {
        m_server->script(catalogPath, FakeOpenAIServer::json(R"({"data":[]})"));
        QCOMPARE(validate(QStringLiteral("meta/llama"))->message, QStringLiteral("Model ID not found on OpenRouter."));
        QCOMPARE(validate(QStringLiteral("meta/llama"))->message, QStringLiteral("Model ID not found on OpenRouter."));
        QCOMPARE(catalogRequests(), 2);
    }

    void aCatalogueURLThatCannotBeFormedIsRefused() {
        makeCatalog(QUrl(QStringLiteral("file:///tmp")));
        QCOMPARE(validate(QStringLiteral("meta/llama"))->message,
                 QStringLiteral("Error: Could not create the API request."));
    }

    void aCheckWhoseContextGoesIsAbortedSilently() {
        m_server->script(catalogPath, FakeOpenAIServer::neverAnswers());
        bool completed = false;
        auto context = std::make_unique<QObject>();
        m_catalog->validateOpenRouterModel(QStringLiteral("meta/llama"), QStringLiteral("sk-or"), QString(),
                                           QString(), context.get(), [&completed](Validation) { completed = true; });
        QTRY_COMPARE_WITH_TIMEOUT(catalogRequests(), 1, 20000);
        context.reset();
        // Time for a completion that must not come.
        QTest::qWait(100);
        QVERIFY(!completed);
    }
};

QTEST_MAIN(tst_OpenRouterModelCatalog)
#include "tst_OpenRouterModelCatalog.moc"

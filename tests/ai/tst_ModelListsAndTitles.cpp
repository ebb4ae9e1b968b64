#include "ai/MeetingSummaryService.h"

#include "AwaitResult.h"
#include "FakeOnDeviceLanguageModel.h"

#include "support/FakeOpenAIServer.h"
#include "support/TemporaryHome.h"

#include <QJsonArray>

Q_DECLARE_METATYPE(APIProvider)

class tst_ModelListsAndTitles : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    FakeOnDeviceLanguageModel m_model;

    static SummaryProviderConfiguration configuration(APIProvider provider, const QUrl& base,
                                                      const QString& model = QStringLiteral("m")) {
        return {provider, base, model, QStringLiteral("sk-list-key"), {}};
    }
    std::optional<Result<QList<SummaryModelOption>>> models(MeetingSummaryService& service,
                                                           const SummaryProviderConfiguration& config) {
        return awaitResult<QList<SummaryModelOption>>(
            [&](QObject* context, auto completion) { service.fetchAvailableModels(config, context, completion); });
    }
    std::optional<Result<QString>> title(MeetingSummaryService& service, const SummaryProviderConfiguration& config) {
        return awaitResult<QString>([&](QObject* context, auto completion) {
            service.generateTitle(QStringLiteral("# Notes\nBudget"), config, context, completion);
        });
    }

private slots:
    void titleIsTrimmedAndLosesDoubleQuotes_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted with spaces") << "  \"Quarterly Budget Review\"\n" << "Quarterly Budget Review";
        QTest::newRow("inner quotes") << "The \"Alpha\" Launch" << "The Alpha Launch";
        QTest::newRow("only quotes") << "\"\"" << "";
        QTest::newRow("spaces inside quotes stay") << "\"  Plan  \"" << "  Plan  ";
        QTest::newRow("other quote marks stay") << "\u201CPlan\u201D 'B'" << "\u201CPlan\u201D 'B'";
    }
    void titleIsTrimmedAndLosesDoubleQuotes() {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", FakeOpenAIServer::chatContent(answer));
        MeetingSummaryService service(m_model);
        const auto result = title(service, configuration(APIProvider::openAI, server.url()));
        QVERIFY(result && result->ok());
        QCOMPARE(result->value(), expected);
        const auto body = server.requests().first().json();
        QCOMPARE(body.value("max_tokens").toInt(), 30);
        const auto messages = body.value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().toObject().value("role").toString(), QStringLiteral("user"));
        QCOMPARE(messages.first().toObject().value("content").toString(),
                 QStringLiteral("Based on the following meeting summary, suggest a concise and descriptive title for "
                                "the meeting (ideally 5-10 words). Output only the suggested title, nothing else. Do "
                                "not wrap it in quotes or code fences.\n\n<meeting_summary>\n# Notes\nBudget\n"
                                "</meeting_summary>"));
    }

    void onDeviceTitleUsesTheModel() {
        m_model.nextResponse = QStringLiteral("\"Weekly Sync\"");
        MeetingSummaryService service(m_model);
        const auto result = title(service, SummaryProviderConfiguration{APIProvider::appleIntelligence, {}, {}, {}, {}});
        QCOMPARE(result->value(), QStringLiteral("Weekly Sync"));
        QCOMPARE(m_model.sessions.size(), 1);
        QVERIFY(!m_model.sessions.first().instructions);
        QCOMPARE(m_model.sessions.first().options.maximumResponseTokens, std::optional<int>(30));
        QCOMPARE(m_model.sessions.first().options.temperature, std::optional<double>(0.2));
        m_model.sessions.clear();
    }

    void openAICompatibleListKeepsServerOrder() {
        FakeOpenAIServer server;
        server.script("/v1/models", FakeOpenAIServer::json(R"({"object":"list","data":[{"id":"b"},{"id":"a"}]})"));
        MeetingSummaryService service(m_model);
        const auto result = models(service, configuration(APIProvider::ollama, server.url()));
        QVERIFY(result && result->ok());
        QCOMPARE(result->value(), (QList<SummaryModelOption>{{"b", "b"}, {"a", "a"}}));
        const auto& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer sk-list-key"));
        QCOMPARE(request.headerCount("Content-Type"), 0);
    }

    void lmStudioListKeepsLanguageModelsSortedByName() {
        FakeOpenAIServer server;
        server.script("/api/v1/models", FakeOpenAIServer::json(R"({"models":[
            {"type":"llm","key":"beta-key","display_name":"beta"},
            {"type":"embedding","key":"embed","display_name":"Embed"},
            {"type":"llm","key":"alpha-key","display_name":"Alpha"},
            {"type":"LLM","key":"upper"},
            {"type":"llm","key":"gamma"},
            {"type":"llm","key":"nameless","display_name":""}]})"));
        MeetingSummaryService service(m_model);
        QUrl base = server.url(QStringLiteral("/v1"));
        base.setQuery(QStringLiteral("x=1"));
        base.setFragment(QStringLiteral("f"));
        const auto config = configuration(APIProvider::lmStudio, base);
        const auto result = models(service, config);
        QVERIFY(result && result->ok());
        QCOMPARE(result->value(), (QList<SummaryModelOption>{
                                      {"nameless", ""}, {"alpha-key", "Alpha"}, {"beta-key", "beta"}, {"gamma", "gamma"}}));
        QCOMPARE(server.requests().first().target.toString(), QStringLiteral("/api/v1/models"));

        const auto ids = awaitResult<QStringList>(
            [&](QObject* context, auto completion) { service.fetchAvailableModelIDs(config, context, completion); });
        QCOMPARE(ids->value(), (QStringList{"nameless", "alpha-key", "beta-key", "gamma"}));
    }

    void listFailures_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeOpenAIServer::Reply>("reply");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("description");
        using S = FakeOpenAIServer;
        QTest::newRow("no data") << APIProvider::openAI << "/v1/models" << S::json(R"({"object":"list"})")
                                 << "DecodingError" << QString();
        QTest::newRow("id of wrong type") << APIProvider::openRouter << "/v1/models"
                                          << S::json(R"({"data":[{"id":"a"},{"id":3}]})") << "DecodingError"
                                          << QString();
        QTest::newRow("LM Studio model without key") << APIProvider::lmStudio << "/api/v1/models"
                                                     << S::json(R"({"models":[{"type":"llm"}]})") << "DecodingError"
                                                     << QString();
        QTest::newRow("not JSON") << APIProvider::ollama << "/v1/models" << S::text("hello", 200) << "DecodingError"
                                  << QString();
        QTest::newRow("unauthorized") << APIProvider::openAI << "/v1/models"
                                      << S::json(R"({"error":{"message":"Invalid key"}})", 401)
                                      << "MeetingSummaryServiceError" << "Invalid key";
        QTest::newRow("never answers") << APIProvider::ollama << "/v1/models" << S::neverAnswers()
                                       << "MeetingSummaryServiceError" << "Ollama took too long to respond.";
    }
    void listFailures() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, path);
        QFETCH(FakeOpenAIServer::Reply, reply);
        QFETCH(QString, domain);
        QFETCH(QString, description);
        FakeOpenAIServer server;
        server.script(path, reply);
        MeetingSummaryService service(m_model, 0.1); // the 10 s list limit becomes 1 s
        const auto result = models(service, configuration(provider, server.url()));
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().domain, domain);
        if (!description.isNull())
            QCOMPARE(result->error().description, description);
        QCOMPARE(server.requests().size(), 1);
    }

    void onDeviceListNeedsNoRequest() {
        MeetingSummaryService service(m_model);
        const SummaryProviderConfiguration onDevice{APIProvider::appleIntelligence, {}, {}, {}, {}};
        QVERIFY(models(service, onDevice)->value().isEmpty());
        m_model.currentAvailability = OnDeviceLanguageModel::Availability::appleIntelligenceNotEnabled;
        const auto result = models(service, onDevice);
        m_model.currentAvailability = OnDeviceLanguageModel::Availability::available;
        QCOMPARE(result->error().description,
                 QStringLiteral("Turn on Apple Intelligence in System Settings, then try again."));
    }

    void listWithoutKeyOrAddressSendsNothing() {
        FakeOpenAIServer server;
        MeetingSummaryService service(m_model);
        auto config = configuration(APIProvider::openRouter, server.url());
        config.apiKey = QStringLiteral(" ");
        QCOMPARE(models(service, config)->error().description,
                 QStringLiteral("A valid API key is required for OpenRouter."));
        QCOMPARE(models(service, configuration(APIProvider::lmStudio, QUrl()))->error().description,
                 QStringLiteral("The configured server URL is invalid."));
        QVERIFY(server.requests().isEmpty());
    }

    void lmStudioModelLoad() {
        FakeOpenAIServer server;
        server.script("/api/v1/models/load", FakeOpenAIServer::json(R"({"status":"loaded"})"));
        MeetingSummaryService service(m_model);
        const auto load = [&](const SummaryProviderConfiguration& config) {
            return awaitResult<void>(
                [&](QObject* context, auto completion) { service.loadLMStudioModel(config, context, completion); });
        };
        QVERIFY(load(configuration(APIProvider::lmStudio, server.url(), QStringLiteral(" qwen3-8b ")))->ok());
        const auto& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/api/v1/models/load"));
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(request.body, QByteArray(R"({"model":"qwen3-8b"})"));

        for (const auto& config : {configuration(APIProvider::lmStudio, server.url(), QStringLiteral("  ")),
                                   configuration(APIProvider::ollama, server.url())}) {
            QCOMPARE(load(config)->error().description, QStringLiteral("Select or enter a model for LM Studio."));
        }
        QCOMPARE(server.requests().size(), 1);

        server.script("/api/v1/models/load", FakeOpenAIServer::text("Model not found", 404));
        QCOMPARE(load(configuration(APIProvider::lmStudio, server.url()))->error().description,
                 QStringLiteral("Model not found"));
    }

    void lmStudioEndpointKeepsSchemeHostAndPort_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("v1") << "http://127.0.0.1:1234/v1" << "http://127.0.0.1:1234/api/v1/models";
        QTest::newRow("query and fragment") << "https://lm.example:8443/v1/?a=1#top"
                                            << "https://lm.example:8443/api/v1/models";
        QTest::newRow("no path") << "http://localhost:1234" << "http://localhost:1234/api/v1/models";
    }
    void lmStudioEndpointKeepsSchemeHostAndPort() {
        QFETCH(QString, base);
        QFETCH(QString, endpoint);
        QCOMPARE(MeetingSummaryService::lmStudioEndpoint(QStringLiteral("/api/v1/models"), QUrl(base))->toString(),
                 endpoint);
    }
};

QTEST_GUILESS_MAIN(tst_ModelListsAndTitles)
#include "tst_ModelListsAndTitles.moc"

#include "ai/MeetingSummaryService.h"
#include "ai/ProviderRedaction.h"

#include "AwaitResult.h"
#include "FakeOnDeviceLanguageModel.h"

#include "platform/Log.h"
#include "support/FakeOpenAIServer.h"
#include "support/TemporaryHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

Q_DECLARE_METATYPE(FakeOpenAIServer::Reply)
Q_DECLARE_METATYPE(APIProvider)

class tst_MeetingSummaryService : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    FakeOnDeviceLanguageModel m_model;

    SummaryProviderConfiguration configuration(const FakeOpenAIServer& server,
                                               APIProvider provider = APIProvider::openAI) const {
        return {provider, server.url(), QStringLiteral("gpt-4o"), QStringLiteral("sk-test-key-0123456789"), {}};
    }

    std::optional<Result<QString>> generate(MeetingSummaryService& service, const SummaryProviderConfiguration& config,
                                            const std::optional<QString>& systemPrompt = QStringLiteral("System"),
                                            std::optional<int> maxTokens = std::nullopt) {
        return awaitResult<QString>([&](QObject* context, auto completion) {
            service.generate(systemPrompt, QStringLiteral("User"), maxTokens, config, context, completion);
        });
    }

    // Answers with a success status and half of the promised body, then hangs up.
    // Answers every request with `bytes`, then closes the connection.
    static void answerWith(QTcpServer& server, const QByteArray& bytes) {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, bytes] {
            auto* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, bytes] {
                QObject::disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
                socket->write(bytes);
                socket->disconnectFromHost();
            });
        });
    }
    static void answerWithHalfABody(QTcpServer& server) {
        answerWith(server, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n"
                           "{\"choices\":[{\"message\":");
    }

private slots:
    void requestCarriesPromptsModelAndKey_data() {
        QTest::addColumn<std::optional<QString>>("systemPrompt");
        QTest::addColumn<std::optional<int>>("maxTokens");
        QTest::addColumn<QStringList>("roles");
        QTest::newRow("system prompt, no limit") << std::optional<QString>("Template") << std::optional<int>()
                                                 << QStringList{"system", "user"};
        QTest::newRow("empty system prompt") << std::optional<QString>("") << std::optional<int>()
                                             << QStringList{"user"};
        QTest::newRow("no system prompt, limit 30") << std::optional<QString>() << std::optional<int>(30)
                                                    << QStringList{"user"};
        QTest::newRow("blank system prompt is sent, limit 0") << std::optional<QString>("  ") << std::optional<int>(0)
                                                              << QStringList{"system", "user"};
    }
    void requestCarriesPromptsModelAndKey() {
        QFETCH(std::optional<QString>, systemPrompt);
        QFETCH(std::optional<int>, maxTokens);
        QFETCH(QStringList, roles);
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("Notes"));
        MeetingSummaryService service(m_model);
        auto config = configuration(server);
        config.modelName = QStringLiteral("  gpt-4o \n");
        config.apiKey = QStringLiteral(" sk-test-key-0123456789\n");

        const auto result = generate(service, config, systemPrompt, maxTokens);
        QVERIFY(result && result->ok());
        QCOMPARE(result->value(), QStringLiteral("Notes"));
        QCOMPARE(server.requests().size(), 1);
        const auto& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/v1/chat/completions"));
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer sk-test-key-0123456789"));
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        const auto body = request.json();
        QCOMPARE(body.value("model").toString(), QStringLiteral("gpt-4o"));
        QStringList sentRoles;
        for (const auto& message : body.value("messages").toArray())
            sentRoles.append(message.toObject().value("role").toString());
        QCOMPARE(sentRoles, roles);
        QCOMPARE(body.value("messages").toArray().last().toObject().value("content").toString(), QStringLiteral("User"));
        QCOMPARE(body.contains("max_tokens"), maxTokens.has_value());
        if (maxTokens)
            QCOMPARE(body.value("max_tokens").toInt(-1), *maxTokens);
        QCOMPARE(body.keys().size(), maxTokens ? 3 : 2); // no temperature, no stream flag
    }

    void answerText_data() {
        QTest::addColumn<FakeOpenAIServer::Reply>("reply");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("errorDomain");
        using S = FakeOpenAIServer;
        const QString ok;
        const QString service = "MeetingSummaryServiceError";
        QTest::newRow("plain") << S::chatContent("  Notes\n") << "Notes" << ok;
        QTest::newRow("think block") << S::chatContent("<think>plan\nmore</think>\n\nNotes") << "Notes" << ok;
        QTest::newRow("two think blocks") << S::chatContent("<think>a</think> A <think>b</think>B") << "A B" << ok;
        QTest::newRow("unclosed think") << S::chatContent("<think>open Notes") << "<think>open Notes" << ok;
        QTest::newRow("upper-case think stays") << S::chatContent("<THINK>x</THINK>y") << "<THINK>x</THINK>y" << ok;
        QTest::newRow("only think") << S::chatContent("<think>x</think>\n") << "The AI service returned an empty response."
                                    << service;
        QTest::newRow("blank") << S::chatContent(" \n\t") << "The AI service returned an empty response." << service;
        QTest::newRow("content parts")
            << S::chatAnswer(QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "a"}},
                                                                QJsonObject{{"type", "image"}},
                                                                QJsonObject{{"type", "text"}, {"text", "b"}}}}})
            << "a\nb" << ok;
        QTest::newRow("tool call") << S::chatAnswer(QJsonObject{
            {"content", QJsonValue::Null},
            {"tool_calls", QJsonArray{QJsonObject{{"function", QJsonObject{{"name", "f"}, {"arguments", "{\"x\":1}"}}}}}}})
                                   << "{\"x\":1}" << ok;
        QTest::newRow("function call") << S::chatAnswer(QJsonObject{
            {"function_call", QJsonObject{{"name", "f"}, {"arguments", "args"}}}}) << "args" << ok;
        QTest::newRow("empty parts and no call") << S::chatAnswer(QJsonObject{{"content", QJsonArray{}}})
                                                 << "The AI service returned an invalid response." << service;
        QTest::newRow("no choices") << S::json(R"({"id":"x"})") << "The AI service returned an invalid response."
                                    << service;
        QTest::newRow("empty choices") << S::json(R"({"choices":[]})")
                                       << "The AI service returned an invalid response." << service;
        QTest::newRow("not JSON") << S::text("<html>ok</html>", 200, "text/html") << QString() << "QJsonParseError";
    }
    void answerText() {
        QFETCH(FakeOpenAIServer::Reply, reply);
        QFETCH(QString, expected);
        QFETCH(QString, errorDomain);
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", reply);
        MeetingSummaryService service(m_model);
        const auto result = generate(service, configuration(server));
        QVERIFY(result);
        if (errorDomain.isEmpty()) {
            QVERIFY2(result->ok(), result->ok() ? "" : qPrintable(result->error().description));
            QCOMPARE(result->value(), expected);
        } else {
            QVERIFY(!result->ok());
            QCOMPARE(result->error().domain, errorDomain);
            if (!expected.isNull())
                QCOMPARE(result->error().description, expected);
        }
    }

    void serverErrorsCarryTheServersMessage_data() {
        QTest::addColumn<FakeOpenAIServer::Reply>("reply");
        QTest::addColumn<QString>("description");
        using S = FakeOpenAIServer;
        QTest::newRow("JSON error") << S::json(R"({"error":{"message":"Invalid key","type":"auth"}})", 401)
                                    << "Invalid key";
        QTest::newRow("JSON error, empty message") << S::json(R"({"error":{"message":""}})", 400) << "";
        QTest::newRow("empty body") << S::json("", 500) << "The AI service request failed with HTTP 500.";
        QTest::newRow("plain text") << S::text("Bad gateway\n", 502) << "Bad gateway";
        QTest::newRow("HTML page") << S::text("<html><body>Service Unavailable</body></html>", 503, "text/html")
                                   << "<html><body>Service Unavailable</body></html>";
        QTest::newRow("error is a string") << S::json(R"({"error":"nope"})", 429) << R"({"error":"nope"})";
        QTest::newRow("not UTF-8") << S::text("\xff\xfe", 500) << "The AI service request failed with HTTP 500.";
        QTest::newRow("key echoed") << S::json(R"({"error":{"message":"Incorrect API key provided: sk-test-key-0123456789"}})", 401)
                                    << "Incorrect API key provided: [hidden]";
    }
    void serverErrorsCarryTheServersMessage() {
        QFETCH(FakeOpenAIServer::Reply, reply);
        QFETCH(QString, description);
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", reply);
        MeetingSummaryService service(m_model);
        const auto result = generate(service, configuration(server));
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().description, description);
        QCOMPARE(result->error().domain, QStringLiteral("MeetingSummaryServiceError"));
    }

    void secretsAreHiddenButOrdinaryTextIsKept_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("long token in the address")
            << "http://user:tok-secret-1@host:1234/v1" << ""
            << "http://user:tok-secret-1@host:1234/v1/models failed; token tok-secret-1, user:tok-secret-1"
            << "http://host:1234/v1/models failed; token [hidden], [hidden]";
        QTest::newRow("one-letter user")
            << "http://u@host/v1" << "" << "Unknown route http://u@host/v1/chat, use u@host or your user name"
            << "Unknown route http://host/v1/chat, use host or your user name";
        QTest::newRow("short user and token")
            << "http://ab:xy@host:1/v1" << "" << "Failed at ab:xy@host:1 by xylophone"
            << "Failed at host:1 by xylophone";
        QTest::newRow("encoded token") << "http://me:p%40ss-word-9@host/v1" << ""
                                       << "p@ss-word-9 or p%40ss-word-9 at http://me:p%40ss-word-9@host/v1"
                                       << "[hidden] or [hidden] at http://host/v1";
        QTest::newRow("long key") << "http://host/v1" << " sk-test-key-0123456789 "
                                  << "Incorrect API key provided: sk-test-key-0123456789"
                                  << "Incorrect API key provided: [hidden]";
        QTest::newRow("short key") << "http://host/v1" << "a" << "a bad request" << "a bad request";
    }
    void secretsAreHiddenButOrdinaryTextIsKept() {
        QFETCH(QString, base);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const SummaryProviderConfiguration config{APIProvider::lmStudio, QUrl(base, QUrl::StrictMode),
                                                  QStringLiteral("m"), key, {}};
        QCOMPARE(ProviderRedaction::redacted(text, config), expected);
    }

    void invalidConfigurationSendsNothing_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        QTest::addColumn<OnDeviceLanguageModel::Availability>("onDevice");
        QTest::addColumn<QString>("description");
        const auto available = OnDeviceLanguageModel::Availability::available;
        const QString invalid = "The configured server URL is invalid.";
        QTest::newRow("OpenRouter without key") << APIProvider::openRouter << "server" << "m" << "  " << available
                                                << "A valid API key is required for OpenRouter.";
        QTest::newRow("OpenAI without model") << APIProvider::openAI << "server" << "" << "sk-x" << available
                                              << "Select or enter a model for OpenAI.";
        QTest::newRow("LM Studio model of spaces") << APIProvider::lmStudio << "server" << "   " << "" << available
                                                   << "Select or enter a model for LM Studio.";
        QTest::newRow("no address") << APIProvider::ollama << "" << "m" << "" << available << invalid;
        QTest::newRow("relative address") << APIProvider::lmStudio << "/v1" << "m" << "" << available << invalid;
        QTest::newRow("scheme-less address") << APIProvider::lmStudio << "localhost:1234" << "m" << "" << available
                                             << invalid;
        QTest::newRow("ftp address") << APIProvider::ollama << "ftp://127.0.0.1/v1" << "m" << "" << available
                                     << invalid;
        QTest::newRow("on-device, unavailable")
            << APIProvider::appleIntelligence << "" << "" << "" << OnDeviceLanguageModel::Availability::modelNotReady
            << "Apple Intelligence is still preparing its system model on this computer.";
        QTest::newRow("on-device, available") << APIProvider::appleIntelligence << "" << "" << "" << available
                                              << invalid;
    }
    void invalidConfigurationSendsNothing() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, base);
        QFETCH(QString, model);
        QFETCH(QString, key);
        QFETCH(OnDeviceLanguageModel::Availability, onDevice);
        QFETCH(QString, description);
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("Notes"));
        m_model.currentAvailability = onDevice;
        MeetingSummaryService service(m_model);
        SummaryProviderConfiguration config{provider, std::nullopt, model, key, {}};
        if (base == QLatin1String("server"))
            config.baseURL = server.url();
        else if (!base.isEmpty())
            config.baseURL = QUrl(base);
        const auto result = generate(service, config);
        m_model.currentAvailability = OnDeviceLanguageModel::Availability::available;
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().description, description);
        QVERIFY(server.requests().isEmpty());
        QVERIFY(m_model.sessions.isEmpty());
    }

    void headersWithoutKeyOrEmptyValuesAreNotSent() {
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("Notes"));
        MeetingSummaryService service(m_model);
        SummaryProviderConfiguration ollama{APIProvider::ollama, server.url(), QStringLiteral("llama3"), std::nullopt, {}};
        QVERIFY(generate(service, ollama)->ok());
        SummaryProviderConfiguration openRouter{APIProvider::openRouter, server.url(), QStringLiteral("m"),
                                                QStringLiteral("sk-or-key"),
                                                {{"HTTP-Referer", ""}, {"X-Title", "BrindleQuorum"}}};
        QVERIFY(generate(service, openRouter)->ok());
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[0].headerCount("Authorization"), 0);
        QCOMPARE(server.requests()[1].headerCount("HTTP-Referer"), 0);
        QCOMPARE(server.requests()[1].header("X-Title"), std::optional<QByteArray>("BrindleQuorum"));
    }

    void transportFailuresNameProviderAndAddressWithoutSecrets_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("description");
        QTest::newRow("server not running") << "refused"
                                            << "Could not connect to LM Studio at http://127.0.0.1:%1/v1. Make sure "
                                               "the server is running.";
        QTest::newRow("dropped connection") << "dropped"
                                            << "Could not connect to LM Studio at http://127.0.0.1:%1/v1. Make sure "
                                               "the server is running.";
        QTest::newRow("cut short after a success status")
            << "cut short"
            << "Could not connect to LM Studio at http://127.0.0.1:%1/v1. Make sure the server is running.";
        QTest::newRow("never answers") << "silent" << "LM Studio took too long to respond.";
        // Qt's own words for a server that speaks no HTTP are the log's.
        QTest::newRow("not an HTTP server")
            << "not http" << "Could not connect to LM Studio at http://127.0.0.1:%1/v1. Make sure the server is running.";
    }
    void transportFailuresNameProviderAndAddressWithoutSecrets() {
        QFETCH(QString, scenario);
        QFETCH(QString, description);
        QByteArrayList logged;
        Log::setSink([&logged](Log::Level, const QByteArray&, const QByteArray& line) { logged.append(line); });
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", scenario == QLatin1String("dropped") ? FakeOpenAIServer::dropsConnection()
                                                                               : FakeOpenAIServer::neverAnswers());
        quint16 port = server.port();
        if (scenario == QLatin1String("refused")) {
            QTcpServer probe; // a port that nobody listens on any more
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QTcpServer cutShort;
        if (scenario == QLatin1String("cut short") || scenario == QLatin1String("not http")) {
            if (scenario == QLatin1String("cut short"))
                answerWithHalfABody(cutShort);
            else
                answerWith(cutShort, "SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n");
            QVERIFY(cutShort.listen(QHostAddress::LocalHost, 0));
            port = cutShort.serverPort();
        }
        // A scale that turns the 180 s idle limit into about 1 s.
        MeetingSummaryService service(m_model, 1.0 / 180.0);
        SummaryProviderConfiguration config{APIProvider::lmStudio,
                                            QUrl(QStringLiteral("http://user:tok-secret@127.0.0.1:%1/v1").arg(port)),
                                            QStringLiteral("m"), QStringLiteral("lm-token-secret"), {}};
        const auto result = generate(service, config);
        Log::setSink({});
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().description, description.contains("%1") ? description.arg(port) : description);
        for (const auto& line : logged) {
            QVERIFY2(!line.contains("tok-secret") && !line.contains("lm-token-secret"), line.constData());
        }
    }

    void redirectToAnotherServerIsAConnectionFailure_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<APIProvider>("provider");
        QTest::newRow("notes") << "generate" << APIProvider::openAI;
        QTest::newRow("title") << "title" << APIProvider::openRouter;
        QTest::newRow("model list") << "models" << APIProvider::openAI;
        QTest::newRow("LM Studio model list") << "models" << APIProvider::lmStudio;
        QTest::newRow("LM Studio model load") << "load" << APIProvider::lmStudio;
    }
    void redirectToAnotherServerIsAConnectionFailure() {
        QFETCH(QString, operation);
        QFETCH(APIProvider, provider);
        FakeOpenAIServer server;
        FakeOpenAIServer elsewhere;
        for (const auto* path :
             {"/v1/chat/completions", "/v1/models", "/api/v1/models", "/api/v1/models/load"}) {
            server.script(path, FakeOpenAIServer::redirect(elsewhere.url(path)));
            elsewhere.script(path, FakeOpenAIServer::chatContent("Elsewhere"));
        }
        MeetingSummaryService service(m_model);
        auto config = configuration(server, provider);
        config.apiKey = QStringLiteral("sk-redirected-key-0123456789");
        std::optional<Error> error;
        const auto failure = [&error](const auto& result) {
            if (result && !result->ok())
                error = result->error();
        };
        if (operation == QLatin1String("generate"))
            failure(generate(service, config));
        else if (operation == QLatin1String("title"))
            failure(awaitResult<QString>([&](QObject* context, auto completion) {
                service.generateTitle("Notes", config, context, completion);
            }));
        else if (operation == QLatin1String("models"))
            failure(awaitResult<QList<SummaryModelOption>>([&](QObject* context, auto completion) {
                service.fetchAvailableModels(config, context, completion);
            }));
        else
            failure(awaitResult<void>([&](QObject* context, auto completion) {
                service.loadLMStudioModel(config, context, completion);
            }));
        QCOMPARE(elsewhere.requests().size(), 0);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(error);
        QCOMPARE(error->description,
                 QStringLiteral("Could not connect to %1 at %2. Make sure the server is running.")
                     .arg(APIProviders::rawValue(provider), server.url().toString()));
    }

    void redirectWithinTheServerIsFollowed() {
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", FakeOpenAIServer::redirect(server.url("/v2/chat/completions")));
        server.script("/v2/chat/completions", FakeOpenAIServer::chatContent("Notes"));
        MeetingSummaryService service(m_model);
        const auto result = generate(service, configuration(server));
        QVERIFY(result && result->ok());
        QCOMPARE(result->value(), QStringLiteral("Notes"));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().last().header("Authorization"),
                 std::optional<QByteArray>("Bearer sk-test-key-0123456789"));
    }

    void replyAfterOwnerIsGoneDoesNothing() {
        FakeOpenAIServer server;
        server.script("/v1/chat/completions", FakeOpenAIServer::chatContent("Late"));
        MeetingSummaryService service(m_model);
        bool lateCompletionRan = false;
        {
            QObject owner;
            service.generate(std::nullopt, QStringLiteral("User"), std::nullopt, configuration(server), &owner,
                             [&](Result<QString>) { lateCompletionRan = true; });
            QSignalSpy received(&server, &FakeOpenAIServer::requestReceived);
            QVERIFY(received.wait(20000));
        }
        // A later request on the same service completes; the first one stays silent.
        const auto result = generate(service, configuration(server));
        QVERIFY(result && result->ok());
        QVERIFY(!lateCompletionRan);
    }

    void failedValidationAfterOwnerIsGoneDoesNothing() {
        MeetingSummaryService service(m_model);
        bool ran = false;
        {
            QObject owner;
            service.generate(std::nullopt, QStringLiteral("User"), std::nullopt,
                             SummaryProviderConfiguration{APIProvider::openAI, std::nullopt, {}, {}, {}}, &owner,
                             [&](Result<QString>) { ran = true; });
        }
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(tst_MeetingSummaryService)
#include "tst_MeetingSummaryService.moc"

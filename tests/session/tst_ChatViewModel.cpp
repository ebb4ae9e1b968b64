/*
 * Tests how the meeting chat turns a question into a provider request, and the reply into a
 * message, a stored conversation or a coded error. init() builds settings, provider manager, fake
 * server and store anew for each test and cleanup() drops them, while the on-device model, the
 * temporary home and the notification center last for the whole run. A test first calls select(),
 * then creates a ChatViewModel from services(), because the chat keeps the OpenAI client made from
 * the settings it found until APISettingsChanged is posted. It then either calls sendMessage() and
 * waits for isProcessing() to fall, or takes a single result through await(). The prompt rules are
 * checked on ChatPrompt directly, without a chat.
 */
#include "session/ChatViewModel.h"

#include "ai/FakeOnDeviceLanguageModel.h"
#include "ai/StoredCredentials.h"
#include "store/TestStore.h"

#include "ai/OpenAIManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/DatabaseManager.h"
#include "store/SQLiteManager.h"
#include "support/ChatServices.h"
#include "support/FakeOpenAIServer.h"
#include "support/LoopbackHttpListener.h"
#include "support/TemporaryHome.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

// Qt Test keeps table values in QVariant, so these types need a metatype before addColumn() and
// QFETCH can use them. The macro has to stand at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(APIProvider)
Q_DECLARE_METATYPE(FakeOpenAIServer::Reply)

namespace {

// Answers every request with a whole chat reply of `content`: the head at once,
// then the body in pieces of `pieceSize` bytes every 100 ms, so the answer
// never stands still.
class TricklingServer {
public:
    // The listener is declared first and so is built before m_pieceSize and m_body, which its
    // callback reads; the callback may run only once the constructor has finished. The body comes
    // from FakeOpenAIServer, so only the timing differs from an ordinary chat reply.
    TricklingServer(const QString& content, qsizetype pieceSize)
        : m_listener([this](QTcpSocket* socket, const LoopbackHttpListener::Request&) { answer(socket); }),
          m_pieceSize(pieceSize), m_body(FakeOpenAIServer::chatContent(content).body) {}

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_listener.port()).arg(path));
    }

private:
    // Content-Length announces the whole body at once, so the client knows the reply is unfinished
    // until the last piece has come and cannot take an early part for the answer.
    void answer(QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n");
        // Goes with the socket when the client hangs up.
        auto* pieces = new QTimer(socket);
        // `sent` belongs to this one connection and starts at 0; the lambda is mutable so that it
        // can move it on. mid() shortens the last piece by itself: a body of 20 bytes in pieces of
        // 8 goes out as 8, 8 and 4, `sent` reaches 24 and the timer stops. With the socket as
        // context, no tick reaches a socket that is gone.
        QObject::connect(pieces, &QTimer::timeout, socket, [this, socket, pieces, sent = qsizetype(0)]() mutable {
            socket->write(m_body.mid(sent, m_pieceSize));
            sent += m_pieceSize;
            if (sent >= m_body.size()) {
                pieces->stop();
                socket->disconnectFromHost();
            }
        });
        // The first piece follows the head by 100 ms, so n pieces take about n * 100 ms.
        pieces->start(100);
    }

    LoopbackHttpListener m_listener;
    qsizetype m_pieceSize;
    QByteArray m_body;
};

} // namespace

// The meeting chat against the fake provider server, the scripted on-device
// model and a real notes file.
class tst_ChatViewModel : public QObject {
    Q_OBJECT
private:
    // Kept for the whole run, so every test names the same defaults.json in it.
    TemporaryHome m_home;
    FakeOnDeviceLanguageModel m_model;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<OpenAIManager> m_manager;
    std::unique_ptr<FakeOpenAIServer> m_server;
    std::unique_ptr<TestStore> m_store;
    NotificationCenter m_center;
    TranscriptData m_transcript{"<user>We ship on Friday.</user>\n\n", "[]", "AI notes", "My notes"};
    // Counts the calls of the transcriptData service; init() sets it back to 0.
    int m_transcriptReads = 0;

    // The two keys differ so that the Authorization header shows which provider's key was sent.
    static constexpr auto openAIKey = "sk-openai-test-0123456789";
    static constexpr auto openRouterKey = "sk-or-test-0123456789";

    // Takes the test wiring of ChatServices and replaces the transcript source with one that
    // counts its reads. The default limit of 30 s is longer than the 20 s the tests wait, so a
    // test that expects the OpenRouter timeout has to pass a shorter one.
    ChatViewModel::Services services(std::chrono::milliseconds openRouterTimeout = 30s) {
        auto services = ChatServices::chat(*m_manager, m_model, m_store->manager(), m_center, *m_server);
        services.transcriptData = [this] {
            ++m_transcriptReads;
            return m_transcript;
        };
        services.openRouterTimeout = openRouterTimeout;
        return services;
    }

    // Sets the provider, keys and model straight on the manager and posts no notification, so a
    // chat that already exists does not hear of the change. An argument left out becomes a null
    // string, which stands for a missing key or model.
    void select(APIProvider provider, const QString& openAI = {}, const QString& openRouter = {},
                const QString& openRouterModel = {}) {
        // Loading comes first so that the test's values overwrite whatever it brings in, and not
        // the other way round.
        for (const auto p : {APIProvider::openAI, APIProvider::openRouter})
            m_manager->loadCredentialIfNeeded(p);
        m_manager->m_apiKey = openAI;
        m_manager->openRouterApiKey = openRouter;
        m_manager->openRouterModelName = openRouterModel;
        m_manager->openRouterSiteUrl = QStringLiteral("https://example.test");
        m_manager->selectedProvider = provider;
    }

    // Runs an operation that answers through a completion and spins the event loop until it does.
    // A completion called before `start` returns works too, since the condition is checked before
    // the first wait. An empty optional means that no answer came within 20 s, which is different
    // from an answer holding an error.
    static std::optional<Result<QString>>
    await(const std::function<void(ChatViewModel::Completion<QString>)>& start) {
        std::optional<Result<QString>> result;
        start([&result](Result<QString> value) { result = std::move(value); });
        (void)QTest::qWaitFor([&result] { return result.has_value(); }, 20000);
        return result;
    }

    // The bool of each pair is true for a message from the user.
    static QList<ChatMessage> conversation(std::initializer_list<std::pair<const char*, bool>> messages) {
        QList<ChatMessage> list;
        for (const auto& [text, fromUser] : messages)
            list.append(ChatMessage(QString::fromUtf8(text), fromUser));
        return list;
    }

private slots:
    // Runs once, ahead of all tests, because select() has the manager load stored credentials.
    void initTestCase() {
        REQUIRE_TEST_SERVICE(inPrivateTestSession(), "needs the private keyring of scripts/with-test-services");
    }

    // A failed check in here makes Qt Test skip the test function. The on-device model is shared
    // by all tests, so its recorded sessions and availability are put back by hand; nextResponse
    // is not, and a test that asks the model sets its own.
    void init() {
        m_defaults = settingsWithoutCredentials(m_home.filePath("defaults.json"));
        QVERIFY(m_defaults);
        m_model.currentAvailability = OnDeviceLanguageModel::Availability::available;
        m_model.sessions.clear();
        m_manager = std::make_unique<OpenAIManager>(*m_defaults, m_model, [] { return std::nullopt; });
        m_server = std::make_unique<FakeOpenAIServer>();
        m_store = std::make_unique<TestStore>();
        m_store->open();
        m_transcriptReads = 0;
    }

    // Runs after a failed test as well. The manager goes before the settings it was built on.
    void cleanup() {
        m_manager.reset();
        m_defaults.reset();
        m_store.reset();
        m_server.reset();
    }

    void eachProviderGetsTheQuestionWithItsContext_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::newRow("OpenAI") << APIProvider::openAI;
        QTest::newRow("OpenRouter") << APIProvider::openRouter;
        QTest::newRow("on-device") << APIProvider::appleIntelligence;
    }
    // Both endpoints are scripted with different texts, so the answer alone tells which one was
    // asked. The blanks around the OpenAI text have to survive into the message.
    void eachProviderGetsTheQuestionWithItsContext() {
        QFETCH(APIProvider, provider);
        select(provider, openAIKey, openRouterKey, "meta/llama-3");
        m_server->script("/v1/chat/completions", FakeOpenAIServer::chatContent(" From OpenAI "));
        m_server->script("/api/v1/chat/completions", FakeOpenAIServer::chatContent("From OpenRouter"));
        m_model.nextResponse = QStringLiteral("From the device");
        ChatViewModel chat(std::nullopt, services());
        chat.messages = conversation({{"Earlier question", true}, {"Earlier answer", false}});

        chat.sendMessage(QStringLiteral("When do we ship?"));
        // The flag must be up as soon as sendMessage() returns, before the event loop has run;
        // otherwise the wait below could end before the request began.
        QVERIFY(chat.isProcessing());
        QTRY_VERIFY_WITH_TIMEOUT(!chat.isProcessing(), 20000);
        // Two earlier messages, the question and the answer.
        QCOMPARE(chat.messages().size(), 4);
        const auto& answer = chat.messages().last();
        QVERIFY(!answer.isFromUser);
        // One question reads the transcript once.
        QCOMPARE(m_transcriptReads, 1);

        // Three messages give a history of the newest two.
        const QString history = QStringLiteral("Assistant: Earlier answer\nUser: When do we ship?\n");
        // The history is part of the instructions text and includes the question, which is also
        // sent on its own as the prompt or user message.
        const QString expectedInstructions = ChatPrompt::instructions(
            ChatPrompt::systemPrompt(ChatPrompt::TranscriptInclusion::full,
                                     "<meeting_transcript>\n" + m_transcript.raw + "\n</meeting_transcript>",
                                     "AI notes", "My notes"),
            history);
        // The on-device model gets the context as session instructions and the question as prompt,
        // with the same token limit and temperature as the servers. The empty request list shows
        // that nothing went over HTTP.
        if (provider == APIProvider::appleIntelligence) {
            QCOMPARE(answer.text, QStringLiteral("From the device"));
            QCOMPARE(m_model.sessions.size(), 1);
            QCOMPARE(m_model.sessions.first().instructions, std::optional(expectedInstructions));
            QCOMPARE(m_model.sessions.first().prompt, QStringLiteral("When do we ship?"));
            QCOMPARE(m_model.sessions.first().options.maximumResponseTokens, std::optional(500));
            QCOMPARE(m_model.sessions.first().options.temperature, std::optional(0.7));
            QVERIFY(m_server->requests().isEmpty());
            return;
        }
        QCOMPARE(m_server->requests().size(), 1);
        const auto& request = m_server->requests().first();
        const auto body = request.json();
        const bool openRouter = provider == APIProvider::openRouter;
        QCOMPARE(answer.text,
                 openRouter ? QStringLiteral("From OpenRouter") : QStringLiteral(" From OpenAI "));
        QCOMPARE(request.path, openRouter ? QStringLiteral("/api/v1/chat/completions")
                                          : QStringLiteral("/v1/chat/completions"));
        QCOMPARE(request.header("Authorization"),
                 std::optional<QByteArray>(QByteArray("Bearer ") + (openRouter ? openRouterKey : openAIKey)));
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        // std::nullopt demands that the header is absent, not merely empty: the site URL and title
        // go to OpenRouter alone.
        QCOMPARE(request.header("HTTP-Referer"),
                 openRouter ? std::optional<QByteArray>("https://example.test") : std::nullopt);
        QCOMPARE(request.header("X-Title"),
                 openRouter ? std::optional<QByteArray>("BrindleQuorum") : std::nullopt);
        // select() sets a model name in every row, but only OpenRouter uses it; the OpenAI request
        // keeps its own.
        QCOMPARE(body.value("model").toString(),
                 openRouter ? QStringLiteral("meta/llama-3") : QStringLiteral("gpt-4o"));
        QCOMPARE(body.value("max_tokens").toInt(), 500);
        QCOMPARE(body.value("temperature").toDouble(), 0.7);
        const auto messages = body.value("messages").toArray();
        // Exactly two, since earlier turns travel inside the system message and not as messages of
        // their own.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].toObject(),
                 (QJsonObject{{"role", "system"}, {"content", expectedInstructions}}));
        QCOMPARE(messages[1].toObject(), (QJsonObject{{"role", "user"}, {"content", "When do we ship?"}}));
    }

    void historyHoldsTheTenNewestMessages_data() {
        QTest::addColumn<int>("earlier");
        QTest::addColumn<QStringList>("expectedLines");
        QTest::newRow("only the question") << 0 << QStringList{};
        QTest::newRow("one earlier") << 1 << QStringList{"User: Q"};
        QTest::newRow("ten earlier") << 10
                                     << QStringList{"Assistant: m1", "User: m2", "Assistant: m3", "User: m4",
                                                    "Assistant: m5", "User: m6", "Assistant: m7", "User: m8",
                                                    "Assistant: m9", "User: Q"};
    }
    // The history leaves out the oldest message and holds at most ten: 1 message gives none, 2
    // give one, and 11 give ten, from m1 to Q. Even numbers are the user's, so m0 is a user
    // message and m1 the assistant's.
    void historyHoldsTheTenNewestMessages() {
        QFETCH(int, earlier);
        QFETCH(QStringList, expectedLines);
        QList<ChatMessage> messages;
        for (int i = 0; i < earlier; ++i)
            messages.append(ChatMessage(QStringLiteral("m%1").arg(i), i % 2 == 0));
        messages.append(ChatMessage(QStringLiteral("Q"), true));
        // Every line ends in a newline, the last one too, but an empty history is an empty string
        // and not a lone newline.
        QCOMPARE(ChatPrompt::history(messages),
                 expectedLines.isEmpty() ? QString() : expectedLines.join('\n') + '\n');
    }

    // After a reset the notice is the oldest message, so the rule that drops the oldest removes
    // it: notice and question make two messages, and only "User: Q" is left. Had the notice
    // stayed, it would stand between the heading and that line and endsWith() would fail.
    void firstQuestionAfterAResetLeavesTheNoticeOut() {
        select(APIProvider::appleIntelligence);
        m_model.nextResponse = QStringLiteral("Sure");
        ChatViewModel chat(std::nullopt, services());
        chat.resetConversation();
        QCOMPARE(chat.messages().size(), 1);
        QCOMPARE(chat.messages().first().text,
                 QStringLiteral("Conversation has been reset. How can I help you?"));
        chat.sendMessage(QStringLiteral("Q"));
        QTRY_VERIFY_WITH_TIMEOUT(!chat.isProcessing(), 20000);
        QVERIFY(m_model.sessions.first().instructions->endsWith("Conversation history:\nUser: Q\n"));
    }

    // The leading "b" marks the oldest character, so its absence proves that the cut was made at
    // the front. Full mode keeps all 2001 characters although the same limit is passed; partial
    // mode keeps 2000 without a notice, and at 2001 drops the "b" and adds the notice.
    void transcriptContextFollowsTheMode_data() {
        QTest::addColumn<ChatPrompt::TranscriptInclusion>("mode");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        const QString full(2000, 'a');
        const QString longer = QStringLiteral("b") + full;
        const QString open = "<meeting_transcript>\n";
        const QString close = "\n</meeting_transcript>";
        QTest::newRow("none") << ChatPrompt::TranscriptInclusion::none << 2000 << QString();
        QTest::newRow("full") << ChatPrompt::TranscriptInclusion::full << 2001 << open + longer + close;
        QTest::newRow("partial, exactly the limit")
            << ChatPrompt::TranscriptInclusion::partial << 2000 << open + full + close;
        QTest::newRow("partial, one more")
            << ChatPrompt::TranscriptInclusion::partial << 2001
            << open + "[Showing the most recent portion of the transcript]\n\n" + full + close;
    }
    void transcriptContextFollowsTheMode() {
        QFETCH(ChatPrompt::TranscriptInclusion, mode);
        QFETCH(int, length);
        QFETCH(QString, expected);
        const QString transcript = (length > 2000 ? QStringLiteral("b") : QString()) + QString(2000, 'a');
        // A limit of 500 keeps 2000 characters, four for each unit.
        QCOMPARE(ChatPrompt::transcriptContext(mode, transcript, 500), expected);
    }

    void partialTranscriptCountsUserPerceivedCharacters() {
        // Each flag is two code points and one character.
        const QString flags = QString::fromUtf8("🇩🇪🇫🇷🇮🇹");
        // A limit of 1 leaves room for four characters. The three flags count as 3 and stay whole;
        // counted as 6 code points or 12 UTF-16 units they would be cut.
        QVERIFY(ChatPrompt::transcriptContext(ChatPrompt::TranscriptInclusion::partial, flags, 1)
                    .startsWith("<meeting_transcript>\n" + flags));
        // One letter, three flags and three letters are 7 characters, of which the last 4 stay:
        // the Italian flag and "abc". A cut by code units could split a flag in half.
        const QString tail = ChatPrompt::transcriptContext(
            ChatPrompt::TranscriptInclusion::partial, QStringLiteral("x") + flags + QStringLiteral("abc"), 1);
        QVERIFY(tail.contains("]\n\n" + QString::fromUtf8("🇮🇹") + "abc\n</meeting"));
    }

    // Empty notes still give both blocks, with an empty line between the tags, and endsWith() also
    // fixes their order: summary first, then the user's notes.
    void modeNoneStillSendsTheNotesBlocks() {
        const QString prompt =
            ChatPrompt::systemPrompt(ChatPrompt::TranscriptInclusion::none, QString(), "", "");
        QVERIFY(!prompt.contains("<meeting_transcript>"));
        QVERIFY(prompt.contains("but not the raw transcript."));
        QVERIFY(prompt.endsWith("\n\n<ai_summary>\n\n</ai_summary>\n\n<user_notes>\n\n</user_notes>"));
    }

    // The codes 1001 and 1003 each stand for two different failures, so the description is
    // compared as well. The `call` column picks the entry point: generateResponse() checks key and
    // model first and fails with 1008, 1009 or 1010, so the checks further in, 1001 and the
    // missing model of 1003, are reached only by going past it.
    void failuresCarryTheirCodes_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("openAI");
        QTest::addColumn<QString>("openRouter");
        QTest::addColumn<QString>("model");
        QTest::addColumn<FakeOpenAIServer::Reply>("reply");
        QTest::addColumn<QString>("call"); // "generate", "openRouter", or "openAI after key"
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        const auto ok = FakeOpenAIServer::chatContent("unused");
        const QString k1 = openAIKey;
        const QString k2 = openRouterKey;
        QTest::newRow("1001 no OpenAI client")
            << APIProvider::openAI << ""
            << ""
            << "" << ok << "openAI after key" << 1001 << "OpenAI client not configured";
        QTest::newRow("1001 no OpenRouter key")
            << APIProvider::openRouter << ""
            << ""
            << "m" << ok << "openRouter" << 1001 << "OpenRouter API key not found";
        QTest::newRow("1002 empty OpenAI answer")
            << APIProvider::openAI << k1 << ""
            << "" << FakeOpenAIServer::chatAnswer({{"role", "assistant"}}) << "generate" << 1002
            << "Empty response from OpenAI";
        QTest::newRow("1003 no OpenRouter model")
            << APIProvider::openRouter << "" << k2 << "" << ok << "openRouter" << 1003
            << "OpenRouter model name not specified";
        // These bytes are not valid UTF-8, and the status is 200, so the failure comes from
        // reading the body and not from the status.
        QTest::newRow("1003 unreadable OpenRouter reply")
            << APIProvider::openRouter << "" << k2 << "m" << FakeOpenAIServer::text("\xff\xfe{", 200)
            << "generate" << 1003 << "Failed to read OpenRouter response";
        QTest::newRow("1004 OpenRouter never answers")
            << APIProvider::openRouter << "" << k2 << "m" << FakeOpenAIServer::neverAnswers() << "generate"
            << 1004 << "OpenRouter request timed out";
        // The description carries the provider's own message; the 429 of the reply does not become
        // the error's code.
        QTest::newRow("1005 OpenRouter error object")
            << APIProvider::openRouter << "" << k2 << "m"
            << FakeOpenAIServer::json(R"({"error":{"message":"Rate limit reached","code":429}})", 429)
            << "generate" << 1005 << "OpenRouter error: Rate limit reached";
        // Well-formed JSON without a choice in it, which is told apart from the unreadable body of
        // 1003.
        QTest::newRow("1006 OpenRouter reply of another shape")
            << APIProvider::openRouter << "" << k2 << "m" << FakeOpenAIServer::json(R"({"choices":[]})")
            << "generate" << 1006 << "Failed to parse OpenRouter response";
        QTest::newRow("1007 OpenAI refuses")
            << APIProvider::openAI << k1 << ""
            << "" << FakeOpenAIServer::json(R"({"error":{"message":"Invalid model"}})", 400) << "generate"
            << 1007 << "OpenAI API error: Invalid model";
        QTest::newRow("1008 no OpenAI key")
            << APIProvider::openAI << ""
            << ""
            << "" << ok << "generate" << 1008
            << "No OpenAI API key configured. Please add your API key in Settings.";
        QTest::newRow("1009 no OpenRouter key")
            << APIProvider::openRouter << ""
            << ""
            << "m" << ok << "generate" << 1009
            << "No OpenRouter API key configured. Please add your API key in Settings.";
        QTest::newRow("1010 no OpenRouter model")
            << APIProvider::openRouter << "" << k2 << "" << ok << "generate" << 1010
            << "No OpenRouter model specified. Please select a model in Settings.";
        const QString local =
            "Meeting chat currently supports OpenAI and OpenRouter only. Local model chat support "
            "has not been added yet.";
        QTest::newRow("1011 LM Studio") << APIProvider::lmStudio << ""
                                        << ""
                                        << "" << ok << "generate" << 1011 << local;
        QTest::newRow("1011 Ollama") << APIProvider::ollama << ""
                                     << ""
                                     << "" << ok << "generate" << 1011 << local;
    }
    // The reply is scripted on both paths, so a row need not say which endpoint it reaches. The
    // limit of 300 ms keeps the row that never gets an answer short.
    void failuresCarryTheirCodes() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, openAI);
        QFETCH(QString, openRouter);
        QFETCH(QString, model);
        QFETCH(FakeOpenAIServer::Reply, reply);
        QFETCH(QString, call);
        QFETCH(int, code);
        QFETCH(QString, description);
        select(provider, openAI, openRouter, model);
        m_server->script("/v1/chat/completions", reply);
        m_server->script("/api/v1/chat/completions", reply);
        ChatViewModel chat(std::nullopt, services(300ms));
        // The chat was built while the key was empty and so has no client. Setting the key now
        // gets the call past the check behind 1008 and on to the missing client, 1001.
        if (call == "openAI after key")
            m_manager->m_apiKey =
                QString::fromLatin1(openAIKey); // no settings notification: the client is stale

        const auto result = await([&](auto completion) {
            if (call == "openRouter")
                chat.getOpenRouterResponse("Q", "", "System", completion);
            else
                chat.generateResponse("Q", completion);
        });
        // Separates "no answer in time" from an answer that is an error, before the result is
        // opened.
        QVERIFY(result);
        QVERIFY(!result->ok());
        QCOMPARE(result->error(), (Error{"ChatViewModel", code, description}));
    }

    // In the first row the text alone is 14 * 8 = 112 bytes, or 14 pieces of 8, about 1.4 s
    // against a limit of 500 ms. In the second it is 1,024,000 bytes, or 16 pieces of 64 KiB,
    // about 1.6 s against 10 s.
    void openRouterLimitCountsTheWholeAnswer_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("trickling on past the limit")
            << QStringLiteral("A slow answer ").repeated(8) << 8 << 500 << true;
        QTest::newRow("about 1 MB within the limit")
            << QStringLiteral("0123456789").repeated(100 * 1024) << 64 * 1024 << 10000 << false;
    }
    // The limit runs over the whole reply and not over the silence between pieces: data comes
    // every 100 ms, so a limit on idle time alone would never strike at 500 ms. The server is
    // declared before the chat and therefore outlives it.
    void openRouterLimitCountsTheWholeAnswer() {
        QFETCH(QString, content);
        QFETCH(int, pieceSize);
        QFETCH(int, limitMs);
        QFETCH(bool, timesOut);
        TricklingServer server(content, pieceSize);
        select(APIProvider::openRouter, {}, openRouterKey, "m");
        auto setup = services(std::chrono::milliseconds(limitMs));
        setup.openRouterBaseURL = server.url("/api/v1");
        ChatViewModel chat(std::nullopt, setup);

        const auto result = await([&](auto completion) { chat.generateResponse("Q", completion); });
        QVERIFY(result);
        if (timesOut) {
            QVERIFY(!result->ok());
            QCOMPARE(result->error(), (Error{"ChatViewModel", 1004, "OpenRouter request timed out"}));
        } else {
            if (!result->ok())
                QFAIL(qPrintable(result->error().description));
            // The size is compared first, so a cut answer shows up as two numbers and not as a
            // megabyte of text.
            QCOMPARE(result->value().size(), content.size());
            QCOMPARE(result->value(), content);
        }
    }

    // The error's domain depends on the path: OpenAI failures are wrapped by the chat, while
    // OpenRouter passes on the network reply's own error.
    void redirectToAnotherServerIsRefused_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("domain");
        QTest::newRow("OpenAI") << APIProvider::openAI << "ChatViewModel";
        QTest::newRow("OpenRouter") << APIProvider::openRouter << "QNetworkReply";
    }
    // The other server would give a proper answer, so following the redirect would show up as a
    // success. No request may arrive there at all, because a request carries the user's key and
    // question.
    void redirectToAnotherServerIsRefused() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, domain);
        FakeOpenAIServer elsewhere;
        for (const auto* path : {"/v1/chat/completions", "/api/v1/chat/completions"}) {
            m_server->script(path, FakeOpenAIServer::redirect(elsewhere.url(path)));
            elsewhere.script(path, FakeOpenAIServer::chatContent("Elsewhere"));
        }
        select(provider, openAIKey, openRouterKey, "m");
        ChatViewModel chat(std::nullopt, services());
        const auto result = await([&](auto completion) { chat.generateResponse("Q", completion); });
        QCOMPARE(elsewhere.requests().size(), 0);
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().domain, domain);
        QVERIFY2(result->error().description.contains("redirected to another server"),
                 qPrintable(result->error().description));
    }

    // The note begins with an empty conversation, "[]", and must still have it after the failure,
    // although the chat itself shows both the question and the apology.
    void aFailedAnswerEndsAsTheApologyAndIsNotSaved() {
        const auto note = m_store->manager().saveNote(Note{});
        QVERIFY(note.ok());
        select(APIProvider::openRouter, {}, openRouterKey, "m");
        m_server->script("/api/v1/chat/completions", FakeOpenAIServer::neverAnswers());
        const QUuid id = m_store->manager().loadNotes().value().first().id;
        ChatViewModel chat(id, services(300ms));
        chat.sendMessage(QStringLiteral("Anyone there?"));
        QTRY_VERIFY_WITH_TIMEOUT(!chat.isProcessing(), 20000);
        QCOMPARE(chat.messages().last().text,
                 QStringLiteral("Sorry, I couldn't process your request. Please try again."));
        QVERIFY(!chat.messages().last().isFromUser);
        // A write that must not happen cannot be waited for, so what is already posted is
        // delivered first and the store is then read once.
        QCoreApplication::sendPostedEvents(); // loadNotes() then waits for the store's queue
        QCOMPARE(m_store->manager().loadNotes().value().first().aiConversation, QStringLiteral("[]"));
    }

    // The store is polled until it no longer holds "[]", and that first write must already contain
    // both question and answer. If the question were stored alone beforehand, the poll could stop
    // there and the size check would fail.
    void conversationIsStoredWithItsNote() {
        Note stored;
        QVERIFY(m_store->manager().saveNote(stored).ok());
        select(APIProvider::appleIntelligence);
        m_model.nextResponse = QStringLiteral("Friday.");
        ChatViewModel chat(stored.id, services());
        chat.sendMessage(QStringLiteral("When?"));
        const auto storedConversation = [&] {
            return m_store->manager().loadNotes().value().first().aiConversation;
        };
        QTRY_VERIFY_WITH_TIMEOUT(storedConversation() != QStringLiteral("[]"), 20000);
        const auto decoded = ChatMessage::decodeConversation(storedConversation());
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value().size(), 2);
        QCOMPARE(decoded.value()[0].text, QStringLiteral("When?"));
        QVERIFY(decoded.value()[0].isFromUser);
        QCOMPARE(decoded.value()[1].text, QStringLiteral("Friday."));

        // The reset empties the stored conversation while the chat shows one message, so the
        // notice is displayed but never saved.
        chat.resetConversation();
        QTRY_COMPARE_WITH_TIMEOUT(storedConversation(), QStringLiteral("[]"), 20000);
        QCOMPARE(chat.messages().size(), 1);
    }

    void aChatWithoutANoteNeverWritesTheStore() {
        Note stored;
        QVERIFY(m_store->manager().saveNote(stored).ok());
        // The time is needed besides the text: a reset that wrote to the note would store "[]"
        // again, which looks unchanged, but saving would move updatedAt.
        const auto before = m_store->manager().loadNotes().value().first().updatedAt;
        select(APIProvider::appleIntelligence);
        m_model.nextResponse = QStringLiteral("Answer");
        ChatViewModel chat(std::nullopt, services());
        chat.sendMessage(QStringLiteral("Q"));
        QTRY_VERIFY_WITH_TIMEOUT(!chat.isProcessing(), 20000);
        chat.resetConversation();
        QCoreApplication::sendPostedEvents(); // loadNotes() then waits for the store's queue
        const auto after = m_store->manager().loadNotes().value().first();
        QCOMPARE(after.aiConversation, QStringLiteral("[]"));
        QCOMPARE(after.updatedAt, before);
    }

    // The flag is checked straight after each post, so notifications have to be delivered within
    // post(). A value that is not a bool, here the string "false", leaves the flag as it was.
    void meetingStatusDrivesTheActiveFlag() {
        select(APIProvider::appleIntelligence);
        ChatViewModel chat(std::nullopt, services());
        m_center.post("MeetingStatusChanged", {{"isActive", true}});
        QVERIFY(chat.isMeetingActive());
        m_center.post("MeetingStatusChanged", {{"isActive", QStringLiteral("false")}});
        QVERIFY(chat.isMeetingActive());
        m_center.post("MeetingStatusChanged", {{"isActive", false}});
        QVERIFY(!chat.isMeetingActive());
        // The texts arrive later than the flag, hence the wait. The other two are read without
        // one, so they must be in place by the time the formatted notes are.
        QTRY_COMPARE_WITH_TIMEOUT(chat.formattedNotes, QStringLiteral("AI notes"), 20000);
        QCOMPARE(chat.userNotes, QStringLiteral("My notes"));
        QCOMPARE(chat.rawTranscript, m_transcript.raw);
    }

    // The counterpart of the 1001 row for OpenAI: the key again comes after the chat was built,
    // but here the notification is posted, so the chat makes a new client and the same call
    // succeeds.
    void settingsChangeRebuildsTheOpenAIClient() {
        select(APIProvider::openAI);
        m_server->script("/v1/chat/completions", FakeOpenAIServer::chatContent("Hello"));
        ChatViewModel chat(std::nullopt, services());
        m_manager->m_apiKey = QString::fromLatin1(openAIKey);
        m_center.post("APISettingsChanged");
        const auto result = await([&](auto completion) { chat.generateResponse("Q", completion); });
        QVERIFY(result && result->ok());
        QCOMPARE(result->value(), QStringLiteral("Hello"));
    }
};

// Supplies main() with an application object, whose event loop the timers and sockets need. The
// .moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(tst_ChatViewModel)
#include "tst_ChatViewModel.moc"

/*
 * Runs provider key tests and the LM Studio model discovery against a scripted local server, and
 * checks messages, result flags, the stored model and the number of posts. makeChecks() builds a
 * testbed, a connection tester over it and the checks over both; init() does so for OpenAI, and a
 * test that needs another provider or a manual clock calls it again. Tests of the connection
 * tester alone mostly go through testKey(), while the others start a run on m_checks and wait for
 * its flags. A reply is scripted per path and must be in place before the run that asks for it.
 */
#include "ui/settings/ProviderChecks.h"

#include "SettingsTestbed.h"

#include "ai/FakeOnDeviceLanguageModel.h"
#include "ai/StoredCredentials.h"
#include "support/ManualClock.h"
#include "ui/settings/ProviderConnectionTester.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

// Lets provider values and scripted replies travel as table columns through addColumn() and
// QFETCH.
Q_DECLARE_METATYPE(APIProvider)
Q_DECLARE_METATYPE(FakeOpenAIServer::Reply)

// The provider tests and the LM Studio discovery against the real provider
// settings, the test keyring and a local server playing every provider.
class tst_ProviderChecks : public QObject {
    Q_OBJECT
private:
    // Holds the two arguments of the tester's callback, so that a test can look at them after the
    // call.
    struct Outcome {
        bool success;
        QString message;
    };

    // The tester is built from parts of the testbed, and the checks from both. Members are
    // destroyed in reverse order of declaration, so this order lets the users go before what they
    // use.
    std::unique_ptr<SettingsTestbed> m_bed;
    // Lives as long as the test class and is not renewed by makeChecks(), so an availability set
    // by one test remains for the next. A test that depends on it has to set it.
    FakeOnDeviceLanguageModel m_onDevice;
    std::unique_ptr<ProviderConnectionTester> m_tester;
    std::unique_ptr<ProviderChecks> m_checks;

    void makeChecks(const QString& provider,
                    const SingleShotTimer::Factory& timers = SingleShotTimer::system()) {
        // The old checks and tester go first. Assigning m_bed right away would destroy the old
        // testbed while they still refer to its parts.
        m_checks.reset();
        m_tester.reset();
        m_bed = std::make_unique<SettingsTestbed>(provider);
        m_tester = std::make_unique<ProviderConnectionTester>(*m_bed->openAI, m_bed->summary, m_onDevice,
                                                              m_bed->services().providerBaseURL);
        m_checks = std::make_unique<ProviderChecks>(*m_bed->openAI, *m_tester, m_bed->center, timers);
    }

    // Runs the key test; `atOnce` tells whether it answered before returning.
    std::optional<Outcome> testKey(APIProvider provider, const QString& key, bool* atOnce = nullptr) {
        // The callback writes into this local by reference, so it must not run once testKey() has
        // returned. The context is declared after it and is therefore destroyed before it.
        std::optional<Outcome> outcome;
        QObject context;
        m_tester->testAPIKey(provider, key, &context,
                             [&outcome](bool success, const QString& message) { outcome = Outcome{success, message}; });
        // Looked at before the event loop gets a turn, so a value here means that the callback ran
        // inside testAPIKey() itself.
        if (atOnce)
            *atOnce = outcome.has_value();
        // An answer of the local server, or the request's 2 s, on a loaded machine.
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 20000))
            return std::nullopt;
        // A failed test is still an outcome, with success set to false. The empty optional above
        // means that no answer came within 20 seconds.
        return outcome;
    }

    // Has the sk- prefix and 24 characters, enough to pass the format check, so that a test using
    // it gets as far as the server.
    static QString validKey() { return QStringLiteral("sk-test-0123456789abcdef"); }

private slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
    }

    // Runs before each test and each data row. A test that calls makeChecks() itself replaces what
    // was built here.
    void init() { makeChecks(QStringLiteral("OpenAI")); }

    void cleanup() {
        m_checks.reset();
        m_tester.reset();
        m_bed.reset();
    }

    void keysRefusedBeforeAnythingIsSent_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        const QString format = QStringLiteral("Invalid API key format.");
        // Trimming leaves nothing, which has a message of its own instead of the one about the
        // format.
        QTest::newRow("spaces only") << APIProvider::openAI << "   \n " << "Enter an API key first.";
        // The prefix and 16 more characters make 19, one short. The test below accepts the same
        // key with one more letter, so the two together fix the limit at 20.
        QTest::newRow("19 characters") << APIProvider::openAI << "sk-0123456789abcdef" << format;
        // 22 UTF-16 units, but 19 characters as the user sees them.
        QTest::newRow("19 characters with a toned emoji")
            << APIProvider::openAI << QStringLiteral("sk-abcdefghijklmno") + QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")
            << format;
        // This key and the next have 23 characters each, so length cannot be the reason for
        // refusing them: the prefix must be there, and in lower case.
        QTest::newRow("upper-case prefix") << APIProvider::openRouter << "SK-0123456789abcdefghij" << format;
        QTest::newRow("no prefix") << APIProvider::openRouter << "or-0123456789abcdefghij" << format;
        // Prefix and length are fine here. A line break inside a header value would end that
        // header and begin another, so the key must not get that far.
        QTest::newRow("line break inside") << APIProvider::openAI << "sk-0123456789\r\nX-Injected: yes" << format;
        QTest::newRow("LM Studio token with a tab") << APIProvider::lmStudio << "token\twith-tab" << format;
    }
    void keysRefusedBeforeAnythingIsSent() {
        QFETCH(APIProvider, provider);
        QFETCH(QString, key);
        QFETCH(QString, message);
        bool atOnce = false;
        const auto outcome = testKey(provider, key, &atOnce);
        // Also guarantees that the outcome holds a value, which the dereferences below need.
        QVERIFY(atOnce);
        QCOMPARE(outcome->success, false);
        QCOMPARE(outcome->message, message);
        // The refusal has to come from the local check: the server must not have seen a single
        // request.
        QCOMPARE(m_bed->server.requests().size(), 0);
    }

    void twentyCharactersAreEnoughAndTheKeyIsSentTrimmed() {
        m_bed->server.script("/v1/models", FakeOpenAIServer::json(SettingsTestbed::models({"gpt-4o"})));
        // Exactly 20 characters remain once the surrounding blanks are gone, and the header must
        // carry those alone.
        const auto outcome = testKey(APIProvider::openAI, QStringLiteral("  sk-0123456789abcdefg \n"));
        QCOMPARE(outcome->success, true);
        QCOMPARE(outcome->message, QStringLiteral("API key looks valid."));
        QCOMPARE(m_bed->server.requests().constLast().header("Authorization"),
                 std::optional<QByteArray>("Bearer sk-0123456789abcdefg"));
    }

    void everyAnswerOfTheServer_data() {
        QTest::addColumn<APIProvider>("provider");
        QTest::addColumn<FakeOpenAIServer::Reply>("reply");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        // Default arguments do not apply to a call through a function pointer, so each row using
        // this shorthand gives the status, even a plain 200.
        const auto json = &FakeOpenAIServer::json;
        const auto models = &SettingsTestbed::models;
        QTest::newRow("OpenAI lists models") << APIProvider::openAI << json(models({"gpt-4o", "o1"}), 200) << true
                                             << "API key looks valid.";
        QTest::newRow("OpenRouter lists models") << APIProvider::openRouter << json(models({"a/b"}), 200) << true
                                                 << "API key looks valid.";
        // For Ollama the message counts the models, with a singular form for one. An empty list
        // still succeeds, because the server did answer.
        QTest::newRow("Ollama, two models") << APIProvider::ollama << json(models({"llama3", "qwen"}), 200) << true
                                            << "Connected successfully. Found 2 models.";
        QTest::newRow("Ollama, one model") << APIProvider::ollama << json(models({"llama3"}), 200) << true
                                           << "Connected successfully. Found 1 model.";
        QTest::newRow("Ollama, no model") << APIProvider::ollama << json(models({}), 200) << true
                                          << "Connected, but no models were returned by the local server.";
        // The text inside the error object becomes the message. The next row has no body to take
        // one from, so the message falls back to the status number.
        QTest::newRow("401") << APIProvider::openAI
                             << json(R"({"error":{"message":"Incorrect API key provided."}})", 401) << false
                             << "Incorrect API key provided.";
        QTest::newRow("403 without a body") << APIProvider::openAI << json("", 403) << false
                                            << "The AI service request failed with HTTP 403.";
        QTest::newRow("404") << APIProvider::ollama << json(R"({"error":{"message":"page not found"}})", 404)
                             << false << "page not found";
        QTest::newRow("429") << APIProvider::openRouter << json(R"({"error":{"message":"Rate limit reached"}})", 429)
                             << false << "Rate limit reached";
        QTest::newRow("500") << APIProvider::openAI << json(R"({"error":{"message":"The server had an error"}})", 500)
                             << false << "The server had an error";
        // Nothing comes back, so the request's own time limit ends the test, and the message names
        // the provider.
        QTest::newRow("never answers") << APIProvider::openAI << FakeOpenAIServer::neverAnswers() << false
                                       << "OpenAI took too long to respond.";
    }
    void everyAnswerOfTheServer() {
        QFETCH(APIProvider, provider);
        QFETCH(FakeOpenAIServer::Reply, reply);
        QFETCH(bool, success);
        QFETCH(QString, message);
        // The script must sit at the path the provider asks for: OpenRouter lists its models under
        // /api/v1, the other providers in this table under /v1.
        const QString path = provider == APIProvider::openRouter ? QStringLiteral("/api/v1/models")
                                                                 : QStringLiteral("/v1/models");
        m_bed->server.script(path, reply);
        const auto outcome = testKey(provider, validKey());
        QVERIFY(outcome);
        QCOMPARE(outcome->success, success);
        QCOMPARE(outcome->message, message);
    }

    void anErrorPageAndAMalformedBodyFail() {
        const QByteArray page = "<html><head><title>Bad Gateway</title></head><body><h1>502</h1></body></html>";
        // The body is no JSON error object, so the page itself is expected as the message,
        // unchanged.
        m_bed->server.script("/v1/models", FakeOpenAIServer::text(page, 502, "text/html"));
        auto outcome = testKey(APIProvider::openAI, validKey());
        QCOMPARE(outcome->success, false);
        QCOMPARE(outcome->message, QString::fromUtf8(page));
        // The status is 200, but the JSON breaks off inside the array. HTTP success alone must not
        // count as a valid key, and the check asks only that there is some message.
        m_bed->server.script("/v1/models", FakeOpenAIServer::json("{\"data\": [", 200));
        outcome = testKey(APIProvider::openAI, validKey());
        QCOMPARE(outcome->success, false);
        QVERIFY(!outcome->message.isEmpty());
    }

    void aRefusedConnectionNamesTheServer() {
        m_bed->openAI->ollamaBaseURL =
            QStringLiteral("http://127.0.0.1:%1/v1").arg(SettingsTestbed::closedPort());
        // An empty key does not stop an Ollama test, which goes on to connect, whereas a blank
        // OpenAI key is refused before sending.
        const auto outcome = testKey(APIProvider::ollama, QString());
        QCOMPARE(outcome->success, false);
        // Only the beginning is compared, since the port differs from run to run.
        QVERIFY2(outcome->message.startsWith(QLatin1String("Could not connect to Ollama at http://127.0.0.1:")),
                 qPrintable(outcome->message));
    }

    // Without a network the host name does not resolve: no server is to blame.
    void aKeyTestWithoutANetworkSaysToCheckTheConnection() {
        // The .invalid top-level domain is reserved and never resolves, so the lookup fails with
        // or without a network.
        const QString address = QStringLiteral("https://api.openai.invalid/v1");
        // A tester of its own, because the address function is handed over at construction. This
        // one gives the unresolvable address for whichever provider is asked about.
        const ProviderConnectionTester offline(*m_bed->openAI, m_bed->summary, m_onDevice,
                                               [address](APIProvider) { return address; });
        std::optional<Outcome> outcome;
        QObject context;
        offline.testAPIKey(APIProvider::openAI, validKey(), &context, [&outcome](bool success, const QString& message) {
            outcome = Outcome{success, message};
        });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 15000);
        QCOMPARE(outcome->success, false);
        QCOMPARE(outcome->message,
                 QStringLiteral("Could not connect to OpenAI at %1. Check your network connection.").arg(address));
    }

    void openRouterSiteValuesWithLineBreaksStayOut() {
        m_bed->server.script("/api/v1/models", FakeOpenAIServer::json(SettingsTestbed::models({"a/b"})));
        // The blanks around the address are trimmed before it is sent as HTTP-Referer.
        m_bed->openAI->openRouterSiteUrl = QStringLiteral(" https://example.org ");
        // A value with a line break is left out as a whole: X-Title must be missing, not shortened
        // to "Quorum", and the key test still succeeds.
        m_bed->openAI->openRouterSiteName = QStringLiteral("Quorum\r\nX-Injected: 1");
        QCOMPARE(testKey(APIProvider::openRouter, validKey())->success, true);
        const auto& request = m_bed->server.requests().constLast();
        QCOMPARE(request.header("HTTP-Referer"), std::optional<QByteArray>("https://example.org"));
        QVERIFY(!request.header("X-Title"));
        QVERIFY(!request.header("X-Injected"));
    }

    void theOnDeviceModelIgnoresTheKey_data() {
        QTest::addColumn<OnDeviceLanguageModel::Availability>("availability");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        using A = OnDeviceLanguageModel::Availability;
        QTest::newRow("ready") << A::available << true << "Apple Intelligence is ready.";
        QTest::newRow("not enabled") << A::appleIntelligenceNotEnabled << false
                                     << "Turn on Apple Intelligence in System Settings, then try again.";
        QTest::newRow("this system") << A::unsupportedSystem << false << "Apple Intelligence requires macOS 26 or later.";
    }
    void theOnDeviceModelIgnoresTheKey() {
        QFETCH(OnDeviceLanguageModel::Availability, availability);
        QFETCH(bool, success);
        QFETCH(QString, message);
        m_onDevice.currentAvailability = availability;
        // Starts as true, the opposite of what is expected, so the check below passes only if
        // testKey() wrote false: the answer comes on a later turn of the event loop.
        bool atOnce = true;
        // The line break would get this key refused for OpenAI. Here the outcome has to follow the
        // availability alone.
        const auto outcome = testKey(APIProvider::appleIntelligence, QStringLiteral("garbage\nkey"), &atOnce);
        QVERIFY(!atOnce);
        QCOMPARE(outcome->success, success);
        QCOMPARE(outcome->message, message);
    }

    void theTestButtonShowsItsOutcomeAndPostsOnSuccessOnly() {
        m_bed->openAI->m_apiKey = validKey();
        m_bed->server.script("/v1/models", FakeOpenAIServer::json(SettingsTestbed::models({"gpt-4o"})));
        m_checks->runProviderTest();
        // The running flag is set before runProviderTest() returns, and no result shows until the
        // answer is in.
        QVERIFY(m_checks->isTestingAPIKey());
        QVERIFY(!m_checks->showAPIKeyTestResult());
        QTRY_VERIFY_WITH_TIMEOUT(m_checks->showAPIKeyTestResult(), 20000);
        QVERIFY(!m_checks->isTestingAPIKey());
        QVERIFY(m_checks->apiKeyValid());
        QCOMPARE(m_bed->posted, 1);
        m_bed->server.script("/v1/models", FakeOpenAIServer::json("{}", 401));
        m_checks->runProviderTest();
        // This wait is meaningful only if the new run has cleared the first result. If the old one
        // stayed up, the loop would end at once and the next check would see a valid key.
        QTRY_VERIFY_WITH_TIMEOUT(m_checks->showAPIKeyTestResult(), 20000);
        QVERIFY(!m_checks->apiKeyValid());
        // Still 1: the successful run posted and the refused one added nothing.
        QCOMPARE(m_bed->posted, 1);
    }

    void aKeyTestOfAProviderLeftBehindIsDropped() {
        m_bed->openAI->m_apiKey = validKey();
        m_bed->server.script("/v1/models", FakeOpenAIServer::neverAnswers());
        m_checks->runProviderTest();
        // The request must have reached the server before the provider changes; otherwise there
        // would be no running test to leave behind.
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->server.requests().size(), 1, 20000);
        m_bed->openAI->selectedProvider = APIProvider::ollama;
        m_checks->providerChanged();
        // The flag clears within providerChanged(), without waiting for the abandoned request to
        // end.
        QVERIFY(!m_checks->isTestingAPIKey());
        // Time for a late result that must not show: past the request's 2 s.
        QTest::qWait(2500);
        QVERIFY(!m_checks->showAPIKeyTestResult());
        QVERIFY(!m_checks->isTestingAPIKey());
    }

    void theTranscriptionTestAlsoShowsInTheAIPaneForOpenAI_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("shownInAIPane");
        QTest::newRow("OpenAI") << "OpenAI" << true;
        QTest::newRow("Ollama") << "Ollama" << false;
    }
    void theTranscriptionTestAlsoShowsInTheAIPaneForOpenAI() {
        QFETCH(QString, provider);
        QFETCH(bool, shownInAIPane);
        makeChecks(provider);
        m_bed->openAI->m_apiKey = validKey();
        m_bed->server.script("/v1/models", FakeOpenAIServer::json(SettingsTestbed::models({"whisper-1"})));
        m_checks->testTranscriptionAPIKey();
        QVERIFY(m_checks->isTestingTranscriptionAPIKey());
        QTRY_VERIFY_WITH_TIMEOUT(m_checks->showTranscriptionAPIKeyTestResult(), 20000);
        QCOMPARE(m_checks->transcriptionAPIKeyTestMessage(), QStringLiteral("API key looks valid."));
        // With OpenAI selected, the AI pane shows the outcome as well. With Ollama selected, its
        // result stays hidden and its message empty, though the same key was found valid.
        QCOMPARE(m_checks->showAPIKeyTestResult(), shownInAIPane);
        QCOMPARE(m_checks->apiKeyTestMessage(), shownInAIPane ? QStringLiteral("API key looks valid.") : QString());
        // One successful test posts once, even when its outcome shows in two places.
        QCOMPARE(m_bed->posted, 1);
    }

    void discoveryKeepsOrReplacesTheStoredModel_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        // The stored name matches the list once its blanks are ignored, and it is kept as it
        // stands, blanks included.
        QTest::newRow("listed") << QStringList{"qwen", "llama"} << " llama " << " llama "
                                << "Connected to LM Studio. Found 2 downloaded chat models.";
        // The row lists qwen first, yet llama is expected, so the replacement does not simply
        // follow the order of the list.
        QTest::newRow("not listed") << QStringList{"qwen", "llama"} << "mistral" << "llama"
                                    << "Connected to LM Studio. Found 2 downloaded chat models.";
        QTest::newRow("one") << QStringList{"qwen"} << "" << "qwen"
                             << "Connected to LM Studio. Found 1 downloaded chat model.";
        // An empty list clears the stored model, but the connection itself still counts as a
        // success.
        QTest::newRow("none") << QStringList{} << "mistral" << ""
                              << "Connected to LM Studio, but no downloaded chat models were returned.";
    }
    void discoveryKeepsOrReplacesTheStoredModel() {
        QFETCH(QStringList, listed);
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        makeChecks(QStringLiteral("LM Studio"));
        m_bed->openAI->lmStudioModelName = stored;
        m_bed->server.script("/api/v1/models", FakeOpenAIServer::json(SettingsTestbed::lmStudioModels(listed)));
        // With LM Studio selected, the same button runs the discovery, which also fills the model
        // options.
        m_checks->runProviderTest();
        QTRY_VERIFY_WITH_TIMEOUT(m_checks->showAPIKeyTestResult(), 20000);
        QVERIFY(m_checks->apiKeyValid());
        QCOMPARE(m_checks->apiKeyTestMessage(), message);
        QCOMPARE(m_bed->openAI->lmStudioModelName(), kept);
        QCOMPARE(m_checks->lmStudioModelOptions().size(), listed.size());
        QCOMPARE(m_bed->posted, 1);
    }

    void onlyTheButtonsDiscoveryShowsAFailure() {
        makeChecks(QStringLiteral("LM Studio"));
        m_bed->server.script("/api/v1/models", FakeOpenAIServer::json(SettingsTestbed::lmStudioModels({"qwen"})));
        m_checks->runProviderTest();
        QTRY_COMPARE_WITH_TIMEOUT(m_checks->lmStudioModelOptions().size(), 1, 20000);
        m_bed->server.script("/api/v1/models", FakeOpenAIServer::json("", 500));
        // A discovery that was scheduled, not asked for with the button. A delay of 0 ms still
        // goes through the timer, so the request goes out on a later turn of the event loop.
        m_checks->scheduleLMStudioDiscovery(0ms);
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->server.requests().size(), 2, 20000);
        // The options held one model from the first run, so their emptying shows that the failure
        // has been handled and the checks below are not too early.
        QTRY_VERIFY_WITH_TIMEOUT(m_checks->lmStudioModelOptions().isEmpty(), 20000);
        QVERIFY(!m_checks->isTestingAPIKey());
        // The success of the first run is no longer shown either: the scheduled run takes the old
        // result away and puts no failure in its place.
        QVERIFY(!m_checks->showAPIKeyTestResult());
        m_checks->runProviderTest();
        QTRY_VERIFY_WITH_TIMEOUT(m_checks->showAPIKeyTestResult(), 20000);
        QVERIFY(!m_checks->apiKeyValid());
        QCOMPARE(m_checks->apiKeyTestMessage(), QStringLiteral("The AI service request failed with HTTP 500."));
    }

    void aDiscoveryMadeStaleMeanwhileIsDroppedAndFreesTheButton_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("base URL") << "base URL";
        QTest::newRow("token") << "token";
        QTest::newRow("provider") << "provider";
    }
    void aDiscoveryMadeStaleMeanwhileIsDroppedAndFreesTheButton() {
        QFETCH(QString, change);
        makeChecks(QStringLiteral("LM Studio"));
        // Held by pointer so that the test can destroy it at a chosen moment, which ends the open
        // request.
        auto slow = std::make_unique<FakeOpenAIServer>();
        slow->script("/api/v1/models", FakeOpenAIServer::neverAnswers());
        m_bed->server.script("/api/v1/models", FakeOpenAIServer::json(SettingsTestbed::lmStudioModels({"qwen"})));
        // Answers the first request only after the change below.
        m_bed->openAI->lmStudioBaseURL = slow->url(QStringLiteral("/v1")).toString();
        m_checks->runProviderTest();
        QVERIFY(m_checks->isTestingAPIKey());
        // The change has to come while the request is open, so the test waits until the slow
        // server has it.
        QTRY_COMPARE_WITH_TIMEOUT(slow->requests().size(), 1, 20000);
        if (change == QLatin1String("base URL"))
            m_bed->openAI->lmStudioBaseURL = m_bed->server.url(QStringLiteral("/v1")).toString();
        else if (change == QLatin1String("token"))
            m_bed->openAI->lmStudioAPIToken = QStringLiteral("new-token");
        else
            m_bed->openAI->selectedProvider = APIProvider::ollama;
        // The slow server goes away: its answer arrives now, as a failure.
        slow.reset();
        // The late answer is dropped, but it must still end the running state, or the button would
        // stay busy for good. No result is shown and nothing is posted for settings that no longer
        // apply.
        QTRY_VERIFY_WITH_TIMEOUT(!m_checks->isTestingAPIKey(), 20000);
        QVERIFY(!m_checks->showAPIKeyTestResult());
        QCOMPARE(m_bed->posted, 0);
    }

    void aDiscoveryTokenWithControlCharactersIsNeverSent() {
        makeChecks(QStringLiteral("LM Studio"));
        m_bed->openAI->lmStudioAPIToken = QStringLiteral("abc\ndef");
        m_checks->runProviderTest();
        // The result is there without a wait, because the token is refused before a request is
        // made.
        QVERIFY(m_checks->showAPIKeyTestResult());
        QCOMPARE(m_checks->apiKeyTestMessage(), QStringLiteral("Invalid API key format."));
        QCOMPARE(m_bed->server.requests().size(), 0);
    }

    void aDiscoveryAtAnAddressThatDoesNotParse() {
        makeChecks(QStringLiteral("LM Studio"));
        // A space is not allowed in a host name, so no request can be built from this address, and
        // the failure shows at once.
        m_bed->openAI->lmStudioBaseURL = QStringLiteral("http://exa mple:1234");
        m_checks->runProviderTest();
        QVERIFY(m_checks->showAPIKeyTestResult());
        QCOMPARE(m_checks->apiKeyTestMessage(), QStringLiteral("Could not create the API request."));
        QVERIFY(m_checks->lmStudioModelOptions().isEmpty());
    }

    void scheduledDiscoveriesWaitAndRunOnce() {
        ManualClock clock;
        // The timers run on the manual clock, so the delays pass only when the test advances it.
        // The server's answers still need real waiting.
        makeChecks(QStringLiteral("LM Studio"), clock.timers());
        m_bed->server.script("/api/v1/models", FakeOpenAIServer::json(SettingsTestbed::lmStudioModels({"qwen"})));
        // Each schedule waits anew: 100 ms apart, none of them runs.
        for (int i = 0; i < 4; ++i) {
            // The schedules fall at 0, 100, 200 and 300 ms and would be due at 200, 300, 400 and
            // 500 ms. Each replaces the one before, so at 400 ms, after the loop, only the last is
            // still waiting.
            m_checks->scheduleLMStudioDiscovery(200ms);
            clock.advance(100ms);
        }
        QVERIFY(m_checks->isLMStudioDiscoveryWaiting());
        QCOMPARE(m_bed->server.requests().size(), 0);
        // Reaches 500 ms, when the last schedule is due. The waiting flag drops as soon as the
        // timer fires, before the server has answered.
        clock.advance(100ms);
        QVERIFY(!m_checks->isLMStudioDiscoveryWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(m_checks->lmStudioModelOptions().size(), 1, 20000);
        QCOMPARE(clock.pendingCount(), 0);
        // Time goes on with no timer pending, and the request count stays at 1: a schedule does
        // not repeat.
        clock.advance(300ms);
        QCOMPARE(m_bed->server.requests().size(), 1);
        m_checks->scheduleLMStudioDiscovery(100ms);
        // Clearing cancels the waiting run and empties the options. Advancing by 250 ms, well past
        // the 100 ms it was due in, must not bring a second request.
        m_checks->clearLMStudioDiscovery();
        QVERIFY(m_checks->lmStudioModelOptions().isEmpty());
        QCOMPARE(clock.pendingCount(), 0);
        clock.advance(250ms);
        QCOMPARE(m_bed->server.requests().size(), 1);
    }
};

QTEST_MAIN(tst_ProviderChecks)
#include "tst_ProviderChecks.moc"

/*
 * Runs the onboarding coordinator's provider step end to end: a test builds a testbed for one
 * provider, makes a coordinator from its services, starts a check and compares the completion's
 * result with the coordinator's state. Making the coordinator already starts background work, so
 * stored settings and scripted server answers mostly have to be in place first, and many tests
 * wait for that work to end before they act. Key checks run on the testbed's clock, which moves
 * only when the test advances it; server and on-device checks finish through the event loop and
 * are waited for. Tests that expect nothing to happen give the unwanted event real time to show.
 */
#include "ui/onboarding/OnboardingCoordinator.h"

#include "OnboardingTestCase.h"

#include "ai/StoredCredentials.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

// A QTest data column holds its values as QVariant, so the enum has to be a known meta-type before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(OnDeviceLanguageModel::Availability)

// The AI step's provider setup and checks, over the real provider settings,
// the test keyring, and a local OpenAI-compatible server for LM Studio and
// Ollama.
class tst_ProviderSetup : public OnboardingTestCase {
    Q_OBJECT
private:
    // An empty passed means that the completion has not run, which a plain bool could not tell
    // from a failed check.
    struct Outcome {
        std::optional<bool> passed;
        // The returned callback writes through this, so the Outcome must stay in place until the
        // check has answered.
        auto completion() {
            return [this](bool result) { passed = result; };
        }
    };

    static QString repeated(const QString& piece, int times) {
        QString text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    }

    // The background checks that the coordinator starts when it is made have ended.
    static void settle(OnboardingCoordinator& coordinator) {
        // Work that is still queued has not raised the flag yet; delivering it first keeps the
        // wait below from ending before a check has begun.
        QCoreApplication::sendPostedEvents();
        // The wait keeps the event loop running, so server replies and queued results can arrive
        // and lower the flag.
        QTRY_VERIFY_WITH_TIMEOUT(!coordinator.isValidatingAPIKey(), 20000);
    }

private slots:
    void aKeysFormatIsReportedAfterASecond_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("passes");
        const QString prefix = QStringLiteral("sk-");
        // The prefix counts towards the length: 3 + 37 = 40, the shortest key that passes. The
        // next row, 3 + 36 = 39, is the longest that is too short.
        QTest::newRow("40 characters") << "OpenAI" << prefix + repeated(QStringLiteral("a"), 37) << true;
        QTest::newRow("39 characters") << "OpenAI" << prefix + repeated(QStringLiteral("a"), 36) << false;
        // At 43 characters the length is no obstacle, so only the upper-case prefix can fail this
        // key.
        QTest::newRow("prefix in upper case") << "OpenAI" << QStringLiteral("SK-") + repeated(QStringLiteral("a"), 40)
                                              << false;
        // A blank key is not treated as an empty one: it waits out the delay and gets the format
        // message, whereas an empty key fails at once with a message of its own.
        QTest::newRow("one space") << "OpenAI" << " " << false;
        // OpenRouter keys follow the same rule as OpenAI's: "sk-" is enough and a longer "sk-or-"
        // prefix is not demanded.
        QTest::newRow("OpenRouter, 40 characters") << "OpenRouter" << prefix + repeated(QStringLiteral("b"), 37)
                                                   << true;
        QTest::newRow("OpenRouter, too short") << "OpenRouter" << "sk-or-v1-short" << false;
        // Each emoji is two UTF-16 units, each accented letter (e + combining acute) two code points.
        QTest::newRow("40 emoji characters") << "OpenAI" << prefix + repeated(QStringLiteral("\U0001F600"), 37) << true;
        // 3 + 36 × 2 = 75 units, and as many code points, yet a reader sees 39 characters.
        // Counting units or code points would wrongly let this key pass.
        QTest::newRow("39 characters in 75 units")
            << "OpenAI" << prefix + repeated(QStringLiteral("e\u0301"), 36) << false;
        // One more accented letter makes 3 + 37 = 40 visible characters, so the limit is met
        // exactly.
        QTest::newRow("40 characters in 77 units")
            << "OpenAI" << prefix + repeated(QStringLiteral("e\u0301"), 37) << true;
    }
    void aKeysFormatIsReportedAfterASecond() {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        QFETCH(bool, passes);
        OnboardingTestbed bed(provider);
        OnboardingCoordinator coordinator(bed.services());
        // The background checks share isValidatingAPIKey with the key check, so they must be over
        // before the flag can speak for the key alone.
        settle(coordinator);
        coordinator.apiKey = key;

        Outcome outcome;
        coordinator.validateAPIKey(outcome.completion());
        QVERIFY(coordinator.isValidatingAPIKey());
        // Stops one millisecond short of the delay to show that nothing is reported early; the
        // last millisecond then has to bring the result within advance itself, as no event loop
        // runs in between.
        bed.clock.advance(OnboardingCoordinator::keyCheckDelay - 1ms);
        QVERIFY(!outcome.passed);
        QVERIFY(coordinator.isValidatingAPIKey());
        bed.clock.advance(1ms);
        QVERIFY(outcome.passed.has_value());

        QCOMPARE(*outcome.passed, passes);
        QCOMPARE(coordinator.apiKeyValidated(), passes);
        QVERIFY(!coordinator.isValidatingAPIKey());
        // The message names the selected provider, so an OpenRouter key that fails must not be
        // reported as an OpenAI one.
        const QString message = passes ? QString()
                                       : QStringLiteral("Invalid %1 API key format. Must start with 'sk-' and be at "
                                                        "least 40 characters.")
                                             .arg(provider);
        QCOMPARE(coordinator.apiKeyErrorMessage(), message);
        // A key that passes is stored for its provider; one that fails is not stored.
        const bool openAI = provider == QLatin1String("OpenAI");
        // Both providers' keys are compared in each row, so a key stored under the wrong provider
        // fails the test too.
        QCOMPARE(bed.openAI->m_apiKey(), passes && openAI ? key : QString());
        QCOMPARE(bed.openAI->openRouterApiKey(), passes && !openAI ? key : QString());
    }

    void anEmptyKeyFailsAtOnce() {
        OnboardingTestbed bed;
        OnboardingCoordinator coordinator(bed.services());
        settle(coordinator);
        Outcome outcome;
        coordinator.validateAPIKey(outcome.completion());
        // The clock is never advanced here, so the completion must have run before validateAPIKey
        // returned. Comparing with an optional holding false fails both for a pass and for no
        // answer.
        QCOMPARE(outcome.passed, std::optional<bool>(false));
        QCOMPARE(coordinator.apiKeyErrorMessage(), QStringLiteral("API key cannot be empty"));
        QVERIFY(!coordinator.isValidatingAPIKey());
    }

    // The result belongs to the key that was checked: a key edited or deleted
    // during the second is not stored, not marked as checked, and the result
    // is dropped without a message.
    void aKeyChangedDuringTheCheckIsNotStored_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("changedTo");
        const QString good = QStringLiteral("sk-") + repeated(QStringLiteral("c"), 40);
        QTest::newRow("edited") << "OpenAI" << good << good + QStringLiteral("x");
        QTest::newRow("deleted") << "OpenAI" << good << QString();
        // The new key is malformed, but it was never the one checked, so no format message may
        // appear for it.
        QTest::newRow("edited into a bad key") << "OpenRouter" << good << QStringLiteral("sk-bad");
        // The reverse case: the old key's format failure must not be shown beside a good key, nor
        // may the good key count as checked.
        QTest::newRow("a bad key edited") << "OpenAI" << QStringLiteral("sk-bad") << good;
    }
    void aKeyChangedDuringTheCheckIsNotStored() {
        QFETCH(QString, provider);
        QFETCH(QString, checked);
        QFETCH(QString, changedTo);
        OnboardingTestbed bed(provider);
        OnboardingCoordinator coordinator(bed.services());
        settle(coordinator);
        coordinator.apiKey = checked;
        Outcome outcome;
        coordinator.validateAPIKey(outcome.completion());
        bed.clock.advance(300ms);
        coordinator.apiKey = changedTo;

        // The two advances add up to exactly one delay, so the result is due now: editing the key
        // does not start the delay again.
        bed.clock.advance(OnboardingCoordinator::keyCheckDelay - 300ms);
        QVERIFY(outcome.passed.has_value());
        // The completion still runs, with false, so a caller waiting for it is not left without an
        // answer.
        QCOMPARE(*outcome.passed, false);
        QVERIFY(!coordinator.isValidatingAPIKey());
        QVERIFY(!coordinator.apiKeyValidated());
        QCOMPARE(coordinator.apiKeyErrorMessage(), QString());
        QCOMPARE(coordinator.apiKey(), changedTo);
        QCOMPARE(bed.openAI->m_apiKey(), QString());
        QCOMPARE(bed.openAI->openRouterApiKey(), QString());
        // Nor does it reach the keyring once the settings have stored what they hold.
        bed.openAI->savePendingChanges();
        // Keyring writes go through a queue. Reading before it is empty would find nothing even if
        // a wrong key were on its way.
        waitForKeychainQueue();
        QCOMPARE(KeychainManager::read(QStringLiteral("OpenAIAPIKey")), std::nullopt);
        QCOMPARE(KeychainManager::read(QStringLiteral("OpenRouterAPIKey")), std::nullopt);
    }

    void selectingTheSelectedProviderChangesNothing() {
        OnboardingTestbed bed(QStringLiteral("LM Studio"));
        // Scripted before the coordinator is made, because making it already asks LM Studio for
        // its models.
        bed.server.script("/api/v1/models",
                          FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels({{"qwen", "Qwen"}})));
        OnboardingCoordinator coordinator(bed.services());
        QTRY_VERIFY_WITH_TIMEOUT(coordinator.lmStudioServerReachable(), 20000);
        settle(coordinator);
        // A typed key and a validated mark are planted by hand, so a reset by the selection below
        // would be visible.
        coordinator.apiKey = QStringLiteral("typed");
        coordinator.apiKeyValidated = true;
        // The count is taken after the background work has ended; any later difference comes from
        // the selection.
        const int requests = bed.requestsTo(QStringLiteral("/api/v1/models"));

        coordinator.selectProvider(APIProvider::lmStudio);
        // Time for a reset or a request the choice must not cause.
        QTest::qWait(100);
        QCOMPARE(coordinator.apiKey(), QStringLiteral("typed"));
        QVERIFY(coordinator.apiKeyValidated());
        QVERIFY(coordinator.lmStudioServerReachable());
        QCOMPARE(coordinator.lmStudioAvailableModels().size(), 1);
        QCOMPARE(bed.requestsTo(QStringLiteral("/api/v1/models")), requests);
    }

    void anotherProviderBringsItsOwnKey() {
        OnboardingTestbed bed(QStringLiteral("Apple Intelligence"));
        const QString openRouterKey = QStringLiteral("sk-or-v1-") + repeated(QStringLiteral("d"), 40);
        // The key is put straight into the keyring, not into the provider settings or the
        // coordinator, so selecting OpenRouter has to fetch it from there.
        QVERIFY(KeychainManager::save(openRouterKey, QStringLiteral("OpenRouterAPIKey")));
        OnboardingCoordinator coordinator(bed.services());
        settle(coordinator);
        // A planted message, so that its clearing by the change of provider can be seen.
        coordinator.apiKeyErrorMessage = QStringLiteral("earlier failure");

        coordinator.selectProvider(APIProvider::openRouter);
        QCOMPARE(bed.openAI->selectedProvider(), APIProvider::openRouter);
        QCOMPARE(bed.defaults.string(QStringLiteral("selectedProvider")), std::optional(QStringLiteral("OpenRouter")));
        QCOMPARE(coordinator.apiKey(), openRouterKey);
        // A key that was found stored still has to be checked; being in the keyring does not mark
        // it as validated.
        QVERIFY(!coordinator.apiKeyValidated());
        QCOMPARE(coordinator.apiKeyErrorMessage(), QString());

        coordinator.selectProvider(APIProvider::ollama);
        // Ollama has no key to bring, so the field must be emptied and not go on showing
        // OpenRouter's.
        QCOMPARE(coordinator.apiKey(), QString());
    }

    void lmStudiosModelIsKeptOrReplaced_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("listed") << "qwen" << QStringList{"llama", "qwen"} << "qwen";
        // Spaces are ignored in the comparison with the list, but the stored name is kept as
        // written, not replaced by its trimmed form.
        QTest::newRow("listed with spaces around it") << "  qwen \n" << QStringList{"llama", "qwen"} << "  qwen \n";
        // A name the server does not list gives way to the first listed model, here "llama".
        QTest::newRow("not listed") << "gone" << QStringList{"llama", "qwen"} << "llama";
        QTest::newRow("nothing stored") << QString() << QStringList{"qwen"} << "qwen";
        // With nothing listed there is no replacement, so the stored name is cleared.
        QTest::newRow("no models") << "qwen" << QStringList{} << QString();
    }
    void lmStudiosModelIsKeptOrReplaced() {
        QFETCH(QString, stored);
        QFETCH(QStringList, listed);
        QFETCH(QString, expected);
        OnboardingTestbed bed(QStringLiteral("LM Studio"));
        bed.openAI->lmStudioModelName = stored;
        QList<std::pair<QString, QString>> models;
        for (const auto& id : listed)
            models.append({id, id});
        bed.server.script("/api/v1/models", FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels(models)));

        // The background check of the refresh keeps the state without reporting a result.
        OnboardingCoordinator coordinator(bed.services());
        // This also holds for the row without models: a server that answers with an empty list
        // counts as reachable.
        QTRY_VERIFY_WITH_TIMEOUT(coordinator.lmStudioServerReachable(), 20000);
        settle(coordinator);
        QCOMPARE(coordinator.lmStudioAvailableModels().size(), listed.size());
        QCOMPARE(bed.openAI->lmStudioModelName(), expected);
        QVERIFY(!coordinator.apiKeyValidated());

        // The step's check reports it, the empty list included.
        Outcome outcome;
        coordinator.validateSelectedProvider(outcome.completion());
        QVERIFY(coordinator.isValidatingAPIKey());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.passed.has_value(), 20000);
        // An empty list passes for LM Studio, unlike for Ollama, whose check fails without models.
        QVERIFY(*outcome.passed);
        QVERIFY(coordinator.apiKeyValidated());
        QCOMPARE(coordinator.apiKeyErrorMessage(), QString());
        QCOMPARE(bed.openAI->lmStudioModelName(), expected);
    }

    // The check made with the coordinator still runs as the step's own starts:
    // only the later one's answer counts, and the step shows checking until it comes.
    void anOlderCheckAnsweringLateIsDropped() {
        const QString models = QStringLiteral("/api/v1/models");
        OnboardingTestbed bed(QStringLiteral("LM Studio"));
        // Held requests stay unanswered until answerHeld is called, which lets two checks overlap
        // for as long as the test needs.
        bed.server.script(models, FakeOpenAIServer::held());
        OnboardingCoordinator coordinator(bed.services());
        // The first request must have reached the server before the second check starts, so that
        // it is known which of the two the first held answer goes to.
        QTRY_COMPARE_WITH_TIMEOUT(bed.requestsTo(models), 1, 20000);
        Outcome outcome;
        coordinator.validateSelectedProvider(outcome.completion());
        QTRY_COMPARE_WITH_TIMEOUT(bed.requestsTo(models), 2, 20000);

        // The older check gets an error on purpose: if its answer counted, it would end the check,
        // fail the outcome and leave a message, each of which is tested below.
        QVERIFY(bed.server.answerHeld(FakeOpenAIServer::json(R"({"error":{"message":"loading"}})", 500)));
        // Time for the older answer to arrive; nothing of it may show.
        QTest::qWait(200);
        QVERIFY(coordinator.isValidatingAPIKey());
        QVERIFY(!outcome.passed.has_value());
        QCOMPARE(coordinator.apiKeyErrorMessage(), QString());

        QVERIFY(bed.server.answerHeld(FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels({{"qwen", "Qwen"}}))));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.passed.has_value(), 20000);
        QVERIFY(*outcome.passed);
        QVERIFY(!coordinator.isValidatingAPIKey());
        QVERIFY(coordinator.lmStudioServerReachable());
        QVERIFY(coordinator.apiKeyValidated());
        // Asked once as the coordinator was made, once by the step's check.
        QCOMPARE(bed.requestsTo(models), 2);
    }

    void anUnreachableLMStudioIsReported() {
        OnboardingTestbed bed(QStringLiteral("LM Studio"));
        // The server is reachable with one model at first, so the failed check later has a state
        // and a list to clear.
        bed.server.script("/api/v1/models",
                          FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels({{"qwen", "Qwen"}})));
        OnboardingCoordinator coordinator(bed.services());
        QTRY_VERIFY_WITH_TIMEOUT(coordinator.lmStudioServerReachable(), 20000);
        settle(coordinator);

        // Nothing listens on this port, so the connection fails without the fake server taking
        // part.
        const QString address = QStringLiteral("http://127.0.0.1:%1/v1").arg(OnboardingTestbed::closedPort());
        bed.openAI->lmStudioBaseURL = address;
        Outcome outcome;
        coordinator.validateSelectedProvider(outcome.completion());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.passed.has_value(), 20000);
        QVERIFY(!*outcome.passed);
        QVERIFY(!coordinator.lmStudioServerReachable());
        QVERIFY(coordinator.lmStudioAvailableModels().isEmpty());
        QVERIFY(!coordinator.apiKeyValidated());
        const QString message = coordinator.apiKeyErrorMessage();
        QVERIFY2(message.startsWith(QStringLiteral("Could not connect to LM Studio at ") + address.chopped(3)) &&
                     message.endsWith(QStringLiteral(". Make sure the server is running.")),
                 qPrintable(message));
    }

    void aLocalAddressThatIsNoServerAddressFailsAtOnce_data() {
        QTest::addColumn<QString>("provider");
        QTest::newRow("LM Studio") << "LM Studio";
        QTest::newRow("Ollama") << "Ollama";
    }
    void aLocalAddressThatIsNoServerAddressFailsAtOnce() {
        QFETCH(QString, provider);
        OnboardingTestbed bed(provider);
        // The bad address is written to the stored settings and the provider settings are then
        // remade, so it is read back as it would be at a start of the program.
        bed.defaults.set(provider == QLatin1String("Ollama") ? QStringLiteral("ollamaBaseURL")
                                                             : QStringLiteral("lmStudioBaseURL"),
                         QStringLiteral("not a server"));
        bed.restartProviderSettings();
        OnboardingCoordinator coordinator(bed.services());
        settle(coordinator);
        Outcome outcome;
        coordinator.validateSelectedProvider(outcome.completion());
        // The answer is there as soon as the call returns; an address that cannot be used is
        // refused before any request or wait.
        QCOMPARE(outcome.passed, std::optional<bool>(false));
        QVERIFY(!coordinator.isValidatingAPIKey());
        QCOMPARE(coordinator.apiKeyErrorMessage(), QStringLiteral("The local server URL is invalid."));
        // Time for a request that must not go out.
        QTest::qWait(50);
        // No request of any kind is allowed, which covers the coordinator's own background work as
        // well as the step's check.
        QVERIFY(bed.server.requests().isEmpty());
    }

    // Ollama is asked only when the user checks it; its models are not kept.
    void ollamaIsAskedOnlyByTheCheck() {
        OnboardingTestbed bed(QStringLiteral("Ollama"));
        bed.server.script("/v1/models", FakeOpenAIServer::json(R"({"data":[{"id":"llama3.2"}]})"));
        OnboardingCoordinator coordinator(bed.services());
        // A planted entry in LM Studio's list. Ollama's check must leave it alone although its own
        // server lists a model.
        coordinator.lmStudioAvailableModels = QList<SummaryModelOption>{{QStringLiteral("kept"), QStringLiteral("Kept")}};
        // Time for a request that must not go out.
        QTest::qWait(200);
        QVERIFY(bed.server.requests().isEmpty());
        QVERIFY(!coordinator.apiKeyValidated());

        Outcome outcome;
        coordinator.validateSelectedProvider(outcome.completion());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.passed.has_value(), 20000);
        QVERIFY(*outcome.passed);
        QVERIFY(coordinator.apiKeyValidated());
        QCOMPARE(bed.requestsTo(QStringLiteral("/v1/models")), 1);
        QCOMPARE(coordinator.lmStudioAvailableModels().size(), 1);
        // This flag speaks for LM Studio alone, so an Ollama server that answers does not raise
        // it.
        QVERIFY(!coordinator.lmStudioServerReachable());

        // With an error status, the text in the server's own error body is what the user is shown,
        // word for word.
        bed.server.script("/v1/models", FakeOpenAIServer::json(R"({"error":{"message":"model store locked"}})", 500));
        // A fresh Outcome is needed: the first one already holds a value, so waiting on it would
        // end at once.
        Outcome failed;
        coordinator.validateSelectedProvider(failed.completion());
        QTRY_VERIFY_WITH_TIMEOUT(failed.passed.has_value(), 20000);
        QVERIFY(!*failed.passed);
        QCOMPARE(coordinator.apiKeyErrorMessage(), QStringLiteral("model store locked"));
    }

    // Notes need a model: a check that passes leaves one chosen, the one the
    // user named or else the first the server lists; a server listing none
    // fails it, whatever was named, as Ollama runs only the models it has.
    void ollamasCheckLeavesAModelChosen_data() {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("none named, one listed") << "" << R"([{"id":"llama3.2:latest"}])" << true << "llama3.2:latest";
        // A name of spaces only counts as none, so the first listed model, "qwen3:8b", is chosen.
        QTest::newRow("none named, two listed")
            << " " << R"([{"id":"qwen3:8b"},{"id":"llama3.2:latest"}])" << true << "qwen3:8b";
        // A named model is kept even if the list does not hold that exact name, here "llama3.2"
        // beside "llama3.2:latest". LM Studio's check would replace it.
        QTest::newRow("named, not listed") << "llama3.2" << R"([{"id":"llama3.2:latest"}])" << true << "llama3.2";
        QTest::newRow("none named, none listed") << "" << "[]" << false << "";
        // The check fails, but the user's name is left as it was and not cleared.
        QTest::newRow("named, none listed") << "llama3.2"
                                            << "[]" << false << "llama3.2";
    }
    void ollamasCheckLeavesAModelChosen() {
        QFETCH(QString, named);
        QFETCH(QString, listed);
        QFETCH(bool, passes);
        QFETCH(QString, chosen);
        OnboardingTestbed bed(QStringLiteral("Ollama"));
        // The name has to be stored before the provider settings are remade, as they read it from
        // there.
        bed.defaults.set(QStringLiteral("ollamaModelName"), named);
        bed.restartProviderSettings();
        bed.server.script("/v1/models", FakeOpenAIServer::json(QStringLiteral(R"({"data":%1})").arg(listed).toUtf8()));
        OnboardingCoordinator coordinator(bed.services());
        Outcome outcome;
        coordinator.validateSelectedProvider(outcome.completion());
        QTRY_VERIFY(outcome.passed.has_value());
        QCOMPARE(*outcome.passed, passes);
        QCOMPARE(coordinator.apiKeyValidated(), passes);
        QCOMPARE(bed.openAI->ollamaModelName().trimmed(), chosen);
        // A message is present exactly when the check fails, so a pass must not leave one behind.
        QCOMPARE(coordinator.apiKeyErrorMessage().isEmpty(), passes);
        if (!passes)
            QVERIFY(coordinator.apiKeyErrorMessage().contains(QStringLiteral("no models")));
    }

    void theOnDeviceModelIsReportedAsItIs_data() {
        QTest::addColumn<OnDeviceLanguageModel::Availability>("availability");
        QTest::addColumn<QString>("message");
        using Availability = OnDeviceLanguageModel::Availability;
        // An empty message stands for a pass: the test derives the expected result from it, so
        // each unavailable state needs a text.
        QTest::newRow("available") << Availability::available << QString();
        QTest::newRow("unsupported system") << Availability::unsupportedSystem
                                            << "Apple Intelligence requires macOS 26 or later.";
        QTest::newRow("not enabled") << Availability::appleIntelligenceNotEnabled
                                     << "Turn on Apple Intelligence in System Settings, then try again.";
    }
    void theOnDeviceModelIsReportedAsItIs() {
        QFETCH(OnDeviceLanguageModel::Availability, availability);
        QFETCH(QString, message);
        OnboardingTestbed bed(QStringLiteral("Apple Intelligence"));
        // Set before the coordinator is made, so its own refresh already meets this availability.
        bed.onDevice.current = availability;
        OnboardingCoordinator coordinator(bed.services());
        settle(coordinator);
        // The refresh's own check reports nothing.
        QVERIFY(!coordinator.apiKeyValidated());
        QCOMPARE(coordinator.apiKeyErrorMessage(), QString());

        Outcome outcome;
        coordinator.validateSelectedProvider(outcome.completion());
        // Even without a server the answer is not given within the call: the step shows checking
        // until the event loop delivers it.
        QVERIFY(coordinator.isValidatingAPIKey());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.passed.has_value(), 20000);
        QCOMPARE(*outcome.passed, message.isEmpty());
        QCOMPARE(coordinator.apiKeyValidated(), message.isEmpty());
        QCOMPARE(coordinator.apiKeyErrorMessage(), message);
    }

    void lmStudioBeingInstalledIsLookedUp() {
        // OpenAI is selected on purpose: whether LM Studio is installed is looked up whichever
        // provider is in use.
        OnboardingTestbed bed(QStringLiteral("OpenAI"));
        bed.lmStudioInstalled = true;
        OnboardingCoordinator coordinator(bed.services());
        QTRY_VERIFY_WITH_TIMEOUT(coordinator.lmStudioInstalled(), 20000);
        // Being installed says nothing about a running server, so the two states must stay apart.
        QVERIFY(!coordinator.lmStudioServerReachable());
    }
};

// Supplies main with an application object, which the event loop, timers and network need. The moc
// file is included after it because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(tst_ProviderSetup)
#include "tst_ProviderSetup.moc"

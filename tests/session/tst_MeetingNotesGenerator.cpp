/*
 * Runs whole note generations against a scripted HTTP server in the test process and a fake
 * on-device model, then checks the callbacks, progress texts and requests that result. A fresh
 * chain of settings, provider and generator is built before each test. A test scripts the server's
 * answer and calls a helper that spins the event loop until the generator reports its end and
 * returns what it collected. Notes and title are asked for at the same path, so tests that need
 * different answers change the script when a request arrives.
 */
#include "ai/FakeOnDeviceLanguageModel.h"

#include "session/MeetingNotesGenerator.h"

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/FakeOpenAIServer.h"
#include "support/SessionServices.h"
#include "support/TemporaryHome.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

namespace {

// What a generation told, in order.
struct Told {
    // Each text the generation showed.
    QStringList progress;
    // Whether it showed as generating when the notes came.
    bool generatingAtNotes = false;
    // Unset when the notes callback did not run. A provider error is delivered as notes too, so a
    // value alone does not mean success.
    std::optional<QString> notes;
    // Stays unset when no title was wanted, when its request failed or when the answer held no
    // words.
    std::optional<QString> title;
    bool done = false;
    // Whether it showed as ended (not generating, no text) when it was done.
    bool shownEnded = false;
};

// A missing or mistyped step in the JSON gives an empty string, so a malformed request fails the
// caller's check instead of crashing.
QString firstMessage(const FakeOpenAIServer::Request& request) {
    return request.json().value("messages").toArray().first().toObject().value("content").toString();
}

} // namespace

// Notes and titles from a local provider played by a server in the test, and
// from the on-device model.
class tst_MeetingNotesGenerator : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryHome> home;
    // Members are destroyed in reverse order, so those built on references to earlier ones, such
    // as openAI on defaults and onDevice, go before what they refer to.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<FakeOpenAIServer> server;
    std::unique_ptr<FakeOnDeviceLanguageModel> onDevice;
    std::unique_ptr<OpenAIManager> openAI;
    std::unique_ptr<MeetingSummaryService> summary;
    std::unique_ptr<MeetingNotesGenerator> generator;
    // Handed to the generator as a callback rather than a value. Tests set it before generating,
    // and init puts it back to true.
    bool wantsTitle = true;

    // Generates with `fields` and waits for the end.
    Told generate(const NotesPrompt::Fields& fields = {}, const std::optional<QString>& override = {}) {
        Told told;
        bool subscribed = false;
        const auto shown = generator->generationProgress.subscribe([&](const QString& text) {
            // std::exchange returns the old flag, so the first call is dropped: it brings the text
            // as it stood at subscription, not one of this generation.
            if (std::exchange(subscribed, true))
                told.progress.append(text);
        });
        generator->generate(override, fields,
                            {[&](const QString& notes) {
                                 told.notes = notes;
                                 // Read inside the callback, because the state may have changed by
                                 // the time the helper returns.
                                 told.generatingAtNotes = generator->isGeneratingAISummary();
                             },
                             [this] { return wantsTitle; }, [&told](const QString& title) { told.title = title; }},
                            [&] {
                                told.done = true;
                                // Also read inside the callback: both the flag and the text must
                                // be cleared before the end is reported, not shortly after.
                                told.shownEnded =
                                    !generator->isGeneratingAISummary() && generator->generationProgress().isEmpty();
                            });
        // Waiting runs the event loop, which the server and the generator need to make progress.
        // The result is not used because told.done says the same: it stays false after 20 seconds
        // without an end.
        [[maybe_unused]] const bool ended = QTest::qWaitFor([&told] { return told.done; }, 20000);
        return told;
    }

private slots:
    void init() {
        // Comes first because the settings file lies inside this temporary folder.
        home = std::make_unique<TemporaryHome>();
        defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), home->filePath("defaults.json"));
        server = std::make_unique<FakeOpenAIServer>();
        onDevice = std::make_unique<FakeOnDeviceLanguageModel>();
        openAI = std::make_unique<OpenAIManager>(*defaults, *onDevice, [] { return std::nullopt; });
        openAI->selectedProvider = APIProvider::ollama;
        // The base already ends in /v1, so chat requests arrive at the scripted path
        // /v1/chat/completions.
        openAI->ollamaBaseURL = server->url("/v1").toString();
        openAI->ollamaModelName = QStringLiteral("llama3");
        summary = std::make_unique<MeetingSummaryService>(*onDevice);
        auto services = SessionServices::notes(*openAI, *summary, *onDevice, *defaults);
        // Replaced before the services are moved into the generator. With no key valid, the tests
        // also show that neither the local provider nor the on-device model needs one.
        services.hasValidAPIKey = [](APIProvider) { return false; };
        generator = std::make_unique<MeetingNotesGenerator>(std::move(services));
        wantsTitle = true;
    }
    void cleanup() {
        // The generator goes before the services it was built from, and the server they talk to
        // goes last.
        generator.reset();
        summary.reset();
        openAI.reset();
        server.reset();
    }

    void notesThenATitleWhenTheMeetingWantsOne_data() {
        QTest::addColumn<bool>("wanted");
        QTest::newRow("untitled meeting") << true;
        QTest::newRow("titled meeting") << false;
    }
    void notesThenATitleWhenTheMeetingWantsOne() {
        QFETCH(bool, wanted);
        wantsTitle = wanted;
        server->script("/v1/chat/completions", FakeOpenAIServer::chatContent("## Notes\n- Ship it"));
        // The notes request is still answered with the first script; the title request that
        // follows gets the new one.
        QObject::connect(server.get(), &FakeOpenAIServer::requestReceived, server.get(), [this] {
            // The quotation marks are part of the answer and must be gone from the title the
            // callback receives.
            server->script("/v1/chat/completions", FakeOpenAIServer::chatContent("\"Ship review\""));
        });
        const Told told = generate({QStringLiteral("<user>Ship it</user>\n\n"), QStringLiteral("My notes"),
                                    QStringLiteral("Untitled Meeting"), 65, QDateTime::currentDateTime()});
        QVERIFY(told.done);
        QVERIFY(told.shownEnded);
        QCOMPARE(told.notes, std::optional<QString>("## Notes\n- Ship it"));
        QCOMPARE(told.title, wanted ? std::optional<QString>("Ship review") : std::nullopt);
        // One request for the notes, and a second only when a title is wanted.
        QCOMPARE(server->requests().size(), wanted ? 2 : 1);
        const QString prompt = firstMessage(server->requests().first());
        QVERIFY(prompt.contains("<user>Ship it</user>"));
        QVERIFY(prompt.contains("My notes"));
        // Holds in the untitled and the titled row alike: delivering the notes does not end the
        // generation.
        QVERIFY(told.generatingAtNotes);
        const QStringList shown = {"Initializing AI...", "Generating summary with Ollama..."};
        // Only the first two texts are compared, since what follows depends on whether a title is
        // wanted.
        QCOMPARE(told.progress.mid(0, 2), shown);
        QCOMPARE(told.progress.contains("Generating title..."), wanted);
        QCOMPARE(told.progress.last(), QString());
    }

    // The title the meeting takes is one plain line of the answer; an answer
    // without words leaves the meeting's title as it was.
    void aTitleIsOnePlainLineOfTheAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::newRow("seven lines of Markdown")
            << "# Ship Review\n\n**Date:** today\n\n- Ship it\n- Test it\n> Done" << std::optional<QString>("Ship Review");
        // Nothing is left once the marks are removed, so the title callback must not run at all.
        QTest::newRow("only marks") << "```\n**\n```" << std::optional<QString>();
    }
    void aTitleIsOnePlainLineOfTheAnswer() {
        QFETCH(QString, answer);
        QFETCH(std::optional<QString>, title);
        server->script("/v1/chat/completions", FakeOpenAIServer::chatContent("Notes"));
        QObject::connect(server.get(), &FakeOpenAIServer::requestReceived, server.get(), [this, answer] {
            server->script("/v1/chat/completions", FakeOpenAIServer::chatContent(answer));
        });
        const Told told = generate();
        // Two requests in both rows, so a missing title comes from the answer and not from a
        // skipped question.
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(told.title, title);
    }

    void aMeetingsOwnPromptReplacesTheTemplate() {
        server->script("/v1/chat/completions", FakeOpenAIServer::chatContent("Notes"));
        wantsTitle = false;
        generate({QString(), QStringLiteral("Typed"), QStringLiteral("Board"), 0, QDateTime::currentDateTime()},
                 QStringLiteral("Only the notes: {{user_notes}}"));
        QCOMPARE(server->requests().size(), 1);
        // The placeholder is replaced by the second field, giving "Only the notes: Typed". Only
        // the start is checked, so text after it would be accepted.
        QVERIFY2(firstMessage(server->requests().first()).startsWith("Only the notes: Typed"),
                 qPrintable(firstMessage(server->requests().first())));
    }

    void aProviderErrorTakesTheNotesPlace() {
        server->script("/v1/chat/completions",
                       FakeOpenAIServer::json(R"({"error":{"message":"model not loaded"}})", 500));
        const Told told = generate();
        QVERIFY(told.notes && told.notes->startsWith("Error: Could not generate AI summary. "));
        QVERIFY(told.notes->contains("model not loaded"));
        QVERIFY(!told.title);
        // A title was wanted, yet failed notes must not lead to a second request.
        QCOMPARE(server->requests().size(), 1);
    }

    // The failure comes after the notes were delivered, so they must survive it and the generation
    // must still end normally.
    void aFailedTitleLeavesTheMeetingsTitle() {
        server->script("/v1/chat/completions", FakeOpenAIServer::chatContent("Notes"));
        QObject::connect(server.get(), &FakeOpenAIServer::requestReceived, server.get(), [this] {
            server->script("/v1/chat/completions", FakeOpenAIServer::json(R"({"error":{"message":"busy"}})", 503));
        });
        const Told told = generate();
        QCOMPARE(told.notes, std::optional<QString>("Notes"));
        QVERIFY(!told.title);
        QVERIFY(told.shownEnded);
        // Shown until the generation ends.
        QCOMPARE(told.progress.mid(told.progress.size() - 2), (QStringList{"Failed", QString()}));
    }

    void withoutAProviderNothingIsAsked() {
        // An empty model name is what makes the local provider count as not configured.
        openAI->ollamaModelName = QString();
        QVERIFY(!generator->isAIConfigured());
        QCOMPARE(generator->aiSetupMessage(),
                 std::optional<QString>("AI setup required: choose a local model in Settings."));
        const Told told = generate();
        QVERIFY(told.done);
        QVERIFY(told.shownEnded);
        QVERIFY(!told.notes);
        QCOMPARE(told.progress, (QStringList{"Initializing AI...", QString()}));
        QVERIFY(server->requests().isEmpty());
    }

    void theOnDeviceModelWritesNotesAndTitle() {
        openAI->selectedProvider = APIProvider::appleIntelligence;
        onDevice->nextResponse = QStringLiteral("On-device words");
        QVERIFY(generator->isAIConfigured());
        const Told told = generate();
        QCOMPARE(told.notes, std::optional<QString>("On-device words"));
        QVERIFY(told.title);
        // One session for the notes and one for the title.
        QCOMPARE(onDevice->sessions.size(), 2);
        QVERIFY(server->requests().isEmpty());
    }

    void isUntitled_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("untitled");
        QTest::newRow("the default") << "Untitled Meeting" << true;
        // Whitespace alone counts as no title.
        QTest::newRow("blank") << " \n" << true;
        // The comparison with the default title is case-sensitive, so this counts as the user's
        // own.
        QTest::newRow("lower case") << "untitled meeting" << false;
        QTest::newRow("own") << "Board review" << false;
    }
    void isUntitled() {
        QFETCH(QString, title);
        QFETCH(bool, untitled);
        QCOMPARE(MeetingNotesGenerator::isUntitled(title), untitled);
    }
};

// Creates a core application without a GUI, which is enough for the event loop these tests wait
// on.
QTEST_GUILESS_MAIN(tst_MeetingNotesGenerator)
#include "tst_MeetingNotesGenerator.moc"

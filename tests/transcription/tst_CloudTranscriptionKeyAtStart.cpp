#include "ChunkFiles.h"

#include "ai/OpenAIManager.h"
#include "platform/Keychain.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "support/FakeOpenAIServer.h"
#include "support/FakeSpeechRecognizers.h"
#include "support/TemporaryHome.h"
#include "transcription/CombinedTranscriptionService.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// The keychain is read on its own queue, so a key is ready only a moment after
// it was first asked for. With another provider chosen for notes, the OpenAI
// key is first needed by the cloud transcription of a recording's first chunk:
// the transcription service, made at start-up, has it read by then. A process
// of its own, so that the key is not in the keychain's cache yet.
class tst_CloudTranscriptionKeyAtStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyIsReadyForTheFirstChunk();

private:
    std::unique_ptr<TemporaryHome> m_home;
};

void tst_CloudTranscriptionKeyAtStart::initTestCase() {
    if (!qEnvironmentVariableIsSet("BQ_IN_TEST_SESSION"))
        QSKIP("Rewrites the keyring: runs only inside scripts/with-test-services");
    m_home = std::make_unique<TemporaryHome>();
    UserDefaults::standard().set(QStringLiteral("selectedProvider"), QStringLiteral("Ollama"));
    // Stored behind the keychain cache's back.
    QVERIFY(Keychain::add(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey"),
                          "sk-stored-at-start-0123456789"));
}

void tst_CloudTranscriptionKeyAtStart::cleanupTestCase() {
    (void)Keychain::remove(QStringLiteral("BrindleQuorum"), QStringLiteral("OpenAIAPIKey"));
}

void tst_CloudTranscriptionKeyAtStart::keyIsReadyForTheFirstChunk() {
    FakeOpenAIServer server;
    server.script("/v1/audio/transcriptions", FakeOpenAIServer::json(R"({"text":"first words"})"));
    FakeSpeechRecognizers recognizers;
    // The provider settings the cloud path reads the key from, as the application's.
    OpenAIManager providers(UserDefaults::standard(), OnDeviceLanguageModel::systemDefault(),
                            [] { return std::nullopt; });
    const SharedInstance<OpenAIManager>::Registration registered(providers);
    QTemporaryDir recording;
    QList<TranscriptionResult> results;
    QStringList errors;
    const TranscriptionCollaborators collaborators{.recognizers = recognizers,
                                                   .keySource = OpenAIKeySource::of(providers),
                                                   .openAIBaseURL = server.url("/v1"),
                                                   .mixDelay = 10ms};
    auto service = CombinedTranscriptionService::create(
        [&](const TranscriptionResult& result) { results.append(result); },
        [&](const TranscriptionError& error) { errors.append(error.description()); },
        TranscriptionMethod::openAI, "whisper-tiny", std::nullopt, collaborators);
    QCOMPARE(OpenAIManager::shared().selectedProvider(), APIProvider::ollama);
    // The user starts recording a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(OpenAIManager::shared().m_apiKey(),
                              QStringLiteral("sk-stored-at-start-0123456789"), 20000);
    service->transcribeChunk(ChunkFiles::finished(recording.path(), 0, QDateTime::currentDateTimeUtc()), 0);

    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    QVERIFY(errors.isEmpty());
    QCOMPARE(server.requests().first().header("Authorization").value_or(""),
             QByteArray("Bearer sk-stored-at-start-0123456789"));
}

QTEST_GUILESS_MAIN(tst_CloudTranscriptionKeyAtStart)
#include "tst_CloudTranscriptionKeyAtStart.moc"

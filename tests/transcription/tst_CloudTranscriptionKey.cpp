#include "ChunkFiles.h"

#include "ai/KeychainManager.h"
#include "ai/OpenAIManager.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/UserDefaults.h"
#include "support/FakeOpenAIServer.h"
#include "support/FakeSpeechRecognizers.h"
#include "support/TemporaryHome.h"
#include "support/TestServices.h"
#include "transcription/CombinedTranscriptionService.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// The cloud path with the shared provider settings: the key stored in the
// (private test) keyring is what the upload carries.
class tst_CloudTranscriptionKey : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void storedKeyIsSentTrimmed();

private:
    std::unique_ptr<TemporaryHome> m_home;
};

void tst_CloudTranscriptionKey::initTestCase() {
    REQUIRE_TEST_SERVICE(qEnvironmentVariableIsSet("BQ_IN_TEST_SESSION"),
                         "Rewrites the keyring: runs only inside scripts/with-test-services");
    m_home = std::make_unique<TemporaryHome>();
}

void tst_CloudTranscriptionKey::storedKeyIsSentTrimmed() {
    QVERIFY(KeychainManager::save(QStringLiteral("  sk-stored-0123456789abcdef\n"),
                                  QStringLiteral("OpenAIAPIKey")));
    FakeOpenAIServer server;
    server.script("/v1/audio/transcriptions", FakeOpenAIServer::json(R"({"text":"from the keyring"})"));
    FakeSpeechRecognizers recognizers;
    // The provider settings the cloud path reads the key from; none is registered as the
    // application's, so both the key and its check come from this one.
    OpenAIManager providers(UserDefaults::standard(), OnDeviceLanguageModel::systemDefault(),
                            [] { return std::nullopt; });
    QTemporaryDir recording;
    QList<TranscriptionResult> results;
    const TranscriptionCollaborators collaborators{.recognizers = recognizers,
                                                   .keySource = OpenAIKeySource::of(providers),
                                                   .openAIBaseURL = server.url("/v1"),
                                                   .mixDelay = 10ms};
    auto service = CombinedTranscriptionService::create(
        [&](const TranscriptionResult& result) { results.append(result); }, {}, TranscriptionMethod::openAI,
        "whisper-tiny", std::nullopt, collaborators);
    // Handed over on another thread, as the recorder does.
    const auto chunk = ChunkFiles::finished(recording.path(), 0, QDateTime::currentDateTimeUtc());
    std::thread([&] { service->transcribeChunk(chunk, 0); }).join();

    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    QCOMPARE(server.requests().first().header("Authorization").value_or(""),
             QByteArray("Bearer sk-stored-0123456789abcdef"));
    KeychainManager::remove(QStringLiteral("OpenAIAPIKey"));
}

QTEST_GUILESS_MAIN(tst_CloudTranscriptionKey)
#include "tst_CloudTranscriptionKey.moc"

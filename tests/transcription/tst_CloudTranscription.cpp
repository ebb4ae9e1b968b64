/*
 * Drives the transcription service's OpenAI method against a local HTTP server and checks what is
 * sent, what is reported and which files remain. Each test scripts a reply, submits a chunk and
 * waits in the event loop for the callbacks to fill the result or error list. Finished chunks and
 * eager snapshots take different routes: the first are mixed and keep their files, the second are
 * sent alone and deleted. Setup gives each test a new server and new folders, and cleanup lets
 * background work end before the next setup replaces them.
 */
#include "ChunkFiles.h"
#include "PendingWork.h"

#include "platform/Log.h"
#include "support/FakeOpenAIServer.h"
#include "support/FakeSpeechRecognizers.h"
#include "transcription/CombinedTranscriptionService.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// The cloud path of the transcription service against a local stand-in for the endpoint.
class tst_CloudTranscription : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void uploadsTheMixedChunk();
    void failedExchanges_data();
    void failedExchanges();
    void keyNeverReachesErrorsOrLog();
    void redirectToAnotherServerIsNotFollowed();
    void noValidKeySendsNothing_data();
    void noValidKeySendsNothing();
    void eagerSnapshotIsUploadedAloneAndRemoved_data();
    void eagerSnapshotIsUploadedAloneAndRemoved();
    void unreadableChunkIsReported();
    void overlapBetweenCloudResultsIsRemoved();
    void cleanedAnswer();

private:
    std::shared_ptr<CombinedTranscriptionService> make() {
        // The key source reads the members when it is asked, so a test can change the key or its
        // validity without a new collaborator. The one-second upload limit lets a server that
        // never answers fail well inside the tests' 20-second waits.
        const TranscriptionCollaborators collaborators{
            .recognizers = m_recognizers,
            .keySource = OpenAIKeySource{.apiKey = [this] { return m_key; },
                                         .hasValidAPIKey = [this] { return m_keyValid; }},
            .openAIBaseURL = m_server->url("/v1"),
            .mixDelay = 10ms,
            .uploadTimeout = 1s};
        return CombinedTranscriptionService::create(
            [this](const TranscriptionResult& result) { m_results.append(result); },
            [this](const TranscriptionError& error) { m_errors.append(error.description()); },
            TranscriptionMethod::openAI, "whisper-tiny", std::nullopt, collaborators);
    }
    // The path is the base URL's "/v1" followed by the service's own endpoint, so a request to
    // another path would miss this reply.
    void answerWith(const FakeOpenAIServer::Reply& reply) {
        m_server->script("/v1/audio/transcriptions", reply);
    }
    // Chunks follow each other without a gap: index 2 starts at 09:15:20 and ends at 09:15:30,
    // though each file holds just one second of sound.
    AudioChunk finished(qint64 index) {
        return ChunkFiles::finished(m_recording->path(), index, m_start.addSecs(10 * index));
    }
    static bool exists(const QUrl& url) { return QFile::exists(url.toLocalFile()); }

    FakeSpeechRecognizers m_recognizers;
    std::unique_ptr<FakeOpenAIServer> m_server;
    // Finished chunks go here and eager snapshots into the other folder, so each can be searched
    // for leftovers separately.
    std::unique_ptr<QTemporaryDir> m_recording;
    std::unique_ptr<QTemporaryDir> m_temporary;
    QDateTime m_start = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);
    std::optional<QString> m_key = QStringLiteral("sk-test-0123456789abcdef");
    bool m_keyValid = true;
    QList<TranscriptionResult> m_results;
    QStringList m_errors;
    QList<QByteArray> m_logged;
};

void tst_CloudTranscription::init() {
    m_server = std::make_unique<FakeOpenAIServer>();
    m_recording = std::make_unique<QTemporaryDir>();
    m_temporary = std::make_unique<QTemporaryDir>();
    m_key = QStringLiteral("sk-test-0123456789abcdef");
    m_keyValid = true;
    m_results.clear();
    m_errors.clear();
    m_logged.clear();
    // The sink captures this object, so cleanup has to take it out again.
    Log::setSink([this](Log::Level, const QByteArray&, const QByteArray& line) { m_logged.append(line); });
}

void tst_CloudTranscription::cleanup() {
    Log::setSink({});
    // Pool work from this test may still be using the folders, and init() replaces them. The check
    // fails if the pool does not become idle within the wait's default limit.
    QVERIFY(settlePendingWork());
}

void tst_CloudTranscription::uploadsTheMixedChunk() {
    answerWith(FakeOpenAIServer::json(R"({"text":"  Hello there, team.  ","language":"en"})"));
    auto service = make();
    const auto chunk = finished(2);
    service->transcribeChunk(chunk, 2);

    // The wait runs the event loop, which the local server and the service's network replies need,
    // and ends as soon as the result is there.
    QTRY_COMPARE_WITH_TIMEOUT(m_results.size(), 1, 20000);
    QCOMPARE(m_results[0].text, QStringLiteral("Hello there, team."));
    QCOMPARE(m_results[0].source, QStringLiteral("combined"));
    QCOMPARE(m_results[0].chunkIndex, qint64(2));
    QVERIFY(m_errors.isEmpty());

    // Two audio files but one request: the chunk is sent as a single mix, which is also why the
    // source is "combined".
    QCOMPARE(m_server->requests().size(), 1);
    const auto& request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/v1/audio/transcriptions"));
    QCOMPARE(request.header("Authorization").value_or(""), QByteArray("Bearer sk-test-0123456789abcdef"));
    const QByteArray contentType = request.header("Content-Type").value_or("");
    const QByteArray prefix = "multipart/form-data; boundary=";
    QVERIFY(contentType.startsWith(prefix));
    // The boundary differs for each request, so it is taken from the header and then used to build
    // the expected body. A header and body that disagree would fail the comparison below.
    const QByteArray boundary = contentType.mid(prefix.size());
    QVERIFY(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                .match(QString(boundary))
                .hasMatch());

    // The mix is still in the recording folder after the upload, which lets the test compare the
    // sent bytes with the file itself.
    const QStringList mixed = QDir(m_recording->path()).entryList({"combined_audio_*.wav"});
    QCOMPARE(mixed.size(), 1);
    QFile file(m_recording->filePath(mixed.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole body is compared byte for byte, including the order of the parts, the CRLF line
    // ends and the two dashes that close the last boundary.
    const QByteArray expected =
        "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"model\"\r\n\r\n" +
        "whisper-1\r\n" + "--" + boundary + "\r\n" +
        "Content-Disposition: form-data; name=\"file\"; filename=\"" + mixed.first().toUtf8() + "\"\r\n" +
        "Content-Type: audio/mpeg\r\n\r\n" + file.readAll() + "\r\n" + "--" + boundary + "--\r\n";
    QCOMPARE(request.body, expected);
    // Finished chunks keep their files.
    QVERIFY(exists(chunk.systemAudioURL) && exists(chunk.micAudioURL));
}

void tst_CloudTranscription::failedExchanges_data() {
    QTest::addColumn<FakeOpenAIServer::Reply>("reply");
    QTest::addColumn<QString>("description"); // a trailing "*" matches any rest
    const QByteArray refusal =
        R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})";
    // The server's error body is passed on unchanged after the status code.
    QTest::newRow("refused key") << FakeOpenAIServer::json(refusal, 401)
                                 << "API error: HTTP 401: " + QString(refusal);
    QTest::newRow("server error without body")
        << FakeOpenAIServer::text("", 500) << "API error: HTTP 500: Unknown error";
    // These bytes cannot be decoded as UTF-8, so the message falls back to the same words as for
    // an empty body.
    QTest::newRow("body not UTF-8") << FakeOpenAIServer::text("\xff\xfe\xfd", 502)
                                    << "API error: HTTP 502: Unknown error";
    QTest::newRow("not the expected JSON")
        << FakeOpenAIServer::json(R"({"text":42})") << "API error: Failed to parse response: *";
    // An empty body with status 200 is reported differently from JSON that cannot be parsed.
    QTest::newRow("empty success") << FakeOpenAIServer::text("", 200) << "An unknown error occurred";
    // The service's own upload limit ends this exchange, after one second here.
    QTest::newRow("never answers") << FakeOpenAIServer::neverAnswers()
                                   << "Network error: The request timed out.";
    QTest::newRow("connection dropped") << FakeOpenAIServer::dropsConnection() << "Network error: *";
}

void tst_CloudTranscription::failedExchanges() {
    QFETCH(FakeOpenAIServer::Reply, reply);
    QFETCH(QString, description);
    answerWith(reply);
    auto service = make();
    service->transcribeChunk(finished(0), 0);

    QTRY_COMPARE_WITH_TIMEOUT(m_errors.size(), 1, 20000);
    // Dropping the asterisk leaves the fixed start of the message; the rest comes from the parser
    // or the network layer and may vary.
    if (description.endsWith('*'))
        QVERIFY2(m_errors[0].startsWith(description.chopped(1)), qPrintable(m_errors[0]));
    else
        QCOMPARE(m_errors[0], description);
    // The first error alone does not show that the chunk is done with. Letting pending work finish
    // before counting again catches a second report or a late result.
    QVERIFY(settlePendingWork());
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(m_results.isEmpty());
}

void tst_CloudTranscription::keyNeverReachesErrorsOrLog() {
    // The server echoes the key in a body that would otherwise be copied into the error message,
    // so the key has to be removed on the way.
    answerWith(FakeOpenAIServer::json("{\"error\":\"bad key " + m_key->toUtf8() + "\"}", 401));
    auto service = make();
    service->transcribeChunk(finished(0), 0);

    QTRY_COMPARE_WITH_TIMEOUT(m_errors.size(), 1, 20000);
    QVERIFY(!m_errors[0].contains(*m_key));
    QVERIFY(m_errors[0].startsWith("API error: HTTP 401: "));
    // With an empty log the loop below would check nothing and still pass.
    QVERIFY(!m_logged.isEmpty());
    for (const auto& line : m_logged)
        QVERIFY2(!line.contains(m_key->toUtf8()), line.constData());
}

void tst_CloudTranscription::redirectToAnotherServerIsNotFollowed() {
    FakeOpenAIServer elsewhere;
    // The second server would answer properly, so following the redirect would show up as a result
    // and a recorded request instead of an error.
    elsewhere.script("/v1/audio/transcriptions", FakeOpenAIServer::json(R"({"text":"elsewhere"})"));
    answerWith(FakeOpenAIServer::redirect(elsewhere.url("/v1/audio/transcriptions")));
    auto service = make();
    service->transcribeChunk(finished(0), 0);

    QTRY_COMPARE_WITH_TIMEOUT(m_errors.size(), 1, 20000);
    QCOMPARE(elsewhere.requests().size(), 0);
    QCOMPARE(m_errors[0],
             QStringLiteral(
                 "Network error: The server redirected to another server; the request was not sent there."));
    QVERIFY(m_results.isEmpty());
}

void tst_CloudTranscription::noValidKeySendsNothing_data() {
    QTest::addColumn<bool>("isEager");
    QTest::newRow("finished chunk") << false;
    QTest::newRow("eager snapshot") << true;
}

void tst_CloudTranscription::noValidKeySendsNothing() {
    QFETCH(bool, isEager);
    // The key itself is still set; the validity check alone must be enough to stop the upload.
    m_keyValid = false;
    auto service = make();
    const auto chunk = isEager ? ChunkFiles::eager(m_temporary->path(), 0, 3000, m_start) : finished(0);
    service->transcribeChunk(chunk, 0);

    // Comparing the whole list also rules out a second error.
    QTRY_COMPARE_WITH_TIMEOUT(m_errors, QStringList({"OpenAI API key is missing"}), 20000);
    QVERIFY(m_server->requests().isEmpty());
    // An eager snapshot's file is deleted even when it was never sent, while a finished chunk
    // keeps its file.
    QCOMPARE(exists(chunk.systemAudioURL), !isEager);
    QVERIFY(!service->eagerTranscriptionInFlight());
}

void tst_CloudTranscription::eagerSnapshotIsUploadedAloneAndRemoved_data() {
    QTest::addColumn<bool>("uploadSucceeds");
    QTest::newRow("answered") << true;
    QTest::newRow("refused") << false;
}

void tst_CloudTranscription::eagerSnapshotIsUploadedAloneAndRemoved() {
    QFETCH(bool, uploadSucceeds);
    answerWith(uploadSucceeds ? FakeOpenAIServer::json(R"({"text":"early words"})")
                              : FakeOpenAIServer::json(R"({"error":"busy"})", 503));
    auto service = make();
    const auto first = ChunkFiles::eager(m_temporary->path(), 3, 3000, m_start);
    service->transcribeChunk(first, 3);

    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 20000);
    // The snapshot's own file name shows that it was uploaded as it is, without being mixed with
    // the microphone placeholder.
    QVERIFY(m_server->requests().first().body.contains("filename=\"eager_system_3_3000.wav\""));
    // The service must stop counting the snapshot as in flight after a refusal too, or later
    // snapshots would be held back.
    QTRY_VERIFY_WITH_TIMEOUT(!service->eagerTranscriptionInFlight(), 20000);
    QVERIFY(!exists(first.systemAudioURL));
    QCOMPARE(m_results.size(), uploadSucceeds ? 1 : 0);
    if (uploadSucceeds)
        QVERIFY(m_results[0].isEager);

    // The gate lets the next snapshot through.
    const auto second = ChunkFiles::eager(m_temporary->path(), 3, 6000, m_start);
    // This is a longer snapshot of the same chunk index, with its own file name, so its removal
    // can be told apart from the first one's.
    service->transcribeChunk(second, 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!exists(second.systemAudioURL), 20000);
    // In the refused case both uploads got a 503, yet a failed snapshot is not reported as an
    // error.
    QVERIFY(m_errors.isEmpty());
    QVERIFY(QDir(m_temporary->path()).entryList({"*.wav"}).isEmpty());
}

void tst_CloudTranscription::unreadableChunkIsReported() {
    auto service = make();
    AudioChunk chunk = finished(0);
    // The microphone file is still there, but a chunk without its system file cannot be mixed and
    // is not sent in part.
    QFile::remove(chunk.systemAudioURL.toLocalFile());
    service->transcribeChunk(chunk, 0);

    QTRY_COMPARE_WITH_TIMEOUT(m_errors, QStringList({"Failed to process audio file"}), 20000);
    // Settling first gives a wrongly started upload time to reach the server before its requests
    // are checked.
    QVERIFY(settlePendingWork());
    QVERIFY(m_server->requests().isEmpty());
}

void tst_CloudTranscription::overlapBetweenCloudResultsIsRemoved() {
    auto service = make();
    answerWith(FakeOpenAIServer::json(R"({"text":"and then we went home"})"));
    service->transcribeChunk(finished(0), 0);
    // The first result has to be in before the second chunk is sent, since the overlap is measured
    // against earlier text.
    QTRY_COMPARE_WITH_TIMEOUT(m_results.size(), 1, 20000);
    answerWith(FakeOpenAIServer::json(R"({"text":"We went home and slept"})"));
    service->transcribeChunk(finished(1), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_results.size(), 2, 20000);
    // The first text ends with "we went home" and the second begins with "We went home", so those
    // three words are dropped despite the capital letter.
    QCOMPARE(m_results[1].text, QStringLiteral("and slept"));
}

void tst_CloudTranscription::cleanedAnswer() {
    answerWith(FakeOpenAIServer::json(
        R"({"text":"<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello there. Hello there! How are you?<|4.20|><|endoftext|>"})"));
    auto service = make();
    service->transcribeChunk(finished(0), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_results.size(), 1, 20000);
    // The markers in angle brackets are gone, the second greeting counts as a repeat although its
    // punctuation differs, and the closing question mark has become a period.
    QCOMPARE(m_results[0].text, QStringLiteral("Hello there. How are you."));
}

// No GUI is needed, but the core application object this creates is, as the waits and network
// replies run on its event loop.
QTEST_GUILESS_MAIN(tst_CloudTranscription)
#include "tst_CloudTranscription.moc"

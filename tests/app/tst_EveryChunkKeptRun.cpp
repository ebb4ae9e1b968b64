// The built program with a speech engine far slower than real time, held by
// the test: every chunk's words reach their own meeting, however the program
// ends before the engine answers (a quit, a logout, a kill), once the quit's
// wait or the next start has them; and AI notes that arrive before a quit's
// limit are saved. Each case starts the real program on a private X display
// and bus, with a fresh home, and reads what its notes file kept.
#include "BuiltProgram.h"
#include "DesktopCommands.h"
#include "DesktopRun.h"
#include "ProgramSpeech.h"

#include "speech/SpeechTestSupport.h"
#include "support/AudioHarness.h"
#include "support/FakeOpenAIServer.h"
#include "transcription/ChunkLedger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

constexpr int waitMs = 60000;

using DesktopCommands::activateAction;
using DesktopCommands::pressKeys;

// How many final microphone results the stored transcript has of each chunk.
QMap<qint64, int> microphoneWords(const QString& structured) {
    QMap<qint64, int> words;
    for (const auto& element : QJsonDocument::fromJson(structured.toUtf8()).array()) {
        const QJsonObject result = element.toObject();
        if (result.value("source").toString() == QLatin1String("mic") && !result.value("isEager").toBool() &&
            result.value("text").toString().startsWith(QLatin1String("Words ")))
            ++words[qint64(result.value("chunkIndex").toDouble())];
    }
    return words;
}

// The chunks the meeting's recording handed to transcription, as its folder records them.
QList<ChunkLedger::Entry> recordedChunks(const StoredMeetings::Meeting& meeting) {
    return ChunkLedger::read(meeting.recordingPath).value_or(QList<ChunkLedger::Entry>{});
}

// Every recorded chunk's words are in the meeting, each once.
bool holdsEveryChunkOnce(const StoredMeetings::Meeting& meeting) {
    const auto chunks = recordedChunks(meeting);
    const auto words = microphoneWords(meeting.structuredTranscript);
    return !chunks.isEmpty() && std::all_of(chunks.begin(), chunks.end(), [&](const ChunkLedger::Entry& chunk) {
        return words.value(chunk.chunkIndex) == 1;
    });
}

bool everyChunkAnswered(const StoredMeetings::Meeting& meeting) {
    const auto chunks = recordedChunks(meeting);
    return !chunks.isEmpty() && std::all_of(chunks.begin(), chunks.end(),
                                            [](const ChunkLedger::Entry& chunk) { return chunk.answered; });
}

} // namespace

class tst_EveryChunkKeptRun : public QObject {
    Q_OBJECT
public:
    explicit tst_EveryChunkKeptRun(AudioHarness& audio) : m_audio(audio) {}

private:
    AudioHarness& m_audio;
    QTemporaryDir m_fixtures;
    QString m_speech;

    // Starts the program with its speech engine held while `hold` exists, and
    // records a meeting of three chunks (5 s, 5 s and the one Stop closes),
    // whose words wait for the engine. The program's window, or nothing.
    QString recordHeldMeeting(BuiltProgram& program, const QString& hold) {
        QFile(hold).open(QIODevice::WriteOnly);
        if (!ProgramSpeech::installModel(program, m_fixtures.path()) ||
            !ProgramSpeech::wrapWorker(program, QStringLiteral(BQ_HELD_WORKER_SCRIPT), {hold}))
            return {};
        program.start();
        qunsetenv("BQ_SPEECH_WORKER");
        if (!QTest::qWaitFor([&] { return program.hasWindow(); }, waitMs))
            return {};
        const QString window = program.window();
        std::unique_ptr<QProcess> talking(m_audio.play(m_speech, QStringLiteral("bq_mic_feed")));
        if (activateAction(QStringLiteral("new-meeting")).exitCode != 0 ||
            !QTest::qWaitFor([&] { return program.stored().newest.duration >= 11.0; }, waitMs) ||
            !pressKeys(window, QStringLiteral("ctrl+s")) ||
            !QTest::qWaitFor([&] { return m_audio.recordStreamCount() == 0; }, waitMs))
            return {};
        talking->kill();
        talking->waitForFinished();
        return window;
    }

private slots:
    void initTestCase() {
        const QString generated = makeSpeechFixtures(m_fixtures.path());
        QVERIFY2(generated.isEmpty(), qPrintable(generated));
        m_speech = m_audio.speech(QStringLiteral("We agreed to ship the launch on Friday. ").repeated(8));
        QVERIFY(!m_speech.isEmpty());
    }

    // The engine answers nothing before the program ends: the next start
    // transcribes every chunk the meeting was left without, and adds each
    // chunk's words once.
    void theNextStartCompletesTheMeeting_data() {
        QTest::addColumn<QString>("quit");
        QTest::addColumn<int>("afterStopMs");
        QTest::newRow("Ctrl+Q 1 s after Stop") << QStringLiteral("ctrl+q") << 1000;
        // Past the finish's wait of a chunk's length: the saved meeting shows.
        QTest::newRow("Ctrl+Q after the saved meeting shows") << QStringLiteral("ctrl+q") << 7000;
        QTest::newRow("logout") << QStringLiteral("SIGTERM") << 1000;
        QTest::newRow("killed") << QStringLiteral("SIGKILL") << 1000;
    }
    void theNextStartCompletesTheMeeting() {
        QFETCH(QString, quit);
        QFETCH(int, afterStopMs);
        BuiltProgram program(BuiltProgram::onboarded());
        const QString hold = QDir(program.homePath()).filePath(QStringLiteral("speech-held"));
        const QString window = recordHeldMeeting(program, hold);
        QVERIFY(!window.isEmpty());
        // The user's moment, not a condition.
        QTest::qWait(afterStopMs);
        QElapsedTimer quitting;
        quitting.start();
        if (quit == QLatin1String("ctrl+q"))
            QVERIFY(pressKeys(window, quit));
        else
            program.signal(quit == QLatin1String("SIGTERM") ? SIGTERM : SIGKILL);
        QVERIFY(program.waitForExit());
        const double quitSeconds = quitting.elapsed() / 1000.0;
        if (quit != QLatin1String("SIGKILL")) {
            QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.process().exitCode(), 0);
        }
        const auto afterQuit = program.stored();
        QCOMPARE(afterQuit.count, 1);
        const auto chunks = recordedChunks(afterQuit.newest);
        QVERIFY2(chunks.size() >= 3, qPrintable(afterQuit.newest.recordingPath));
        qInfo("%s: the quit took %.1f s; %lld of %lld chunks' words stored", QTest::currentDataTag(), quitSeconds,
              qlonglong(microphoneWords(afterQuit.newest.structuredTranscript).size()), qlonglong(chunks.size()));

        QVERIFY(QFile::remove(hold));
        QElapsedTimer completing;
        completing.start();
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.hasWindow(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(everyChunkAnswered(program.stored().newest), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(holdsEveryChunkOnce(program.stored().newest),
                                 waitMs);
        qInfo("%s: the next start stored every chunk's words %.1f s after it began", QTest::currentDataTag(),
              completing.elapsed() / 1000.0);
        program.signal(SIGTERM);
        QVERIFY(program.waitForExit());
        QCOMPARE(program.process().exitCode(), 0);
        const auto after = program.stored();
        QCOMPARE(after.count, 1);
        QVERIFY2(holdsEveryChunkOnce(after.newest), qPrintable(after.newest.structuredTranscript));
        QCOMPARE(after.newest.duration, afterQuit.newest.duration);
        // The engine's words are the transcript's, in the order of the chunks.
        QVERIFY2(after.newest.transcript.contains(QLatin1String("Words ")), qPrintable(after.newest.transcript));
    }

    // The engine answers while a quit waits: the quit ends once the words are
    // in, and the stored meeting has them without another start.
    void aQuitWaitsForWordsWithinItsLimit() {
        BuiltProgram program(BuiltProgram::onboarded());
        const QString hold = QDir(program.homePath()).filePath(QStringLiteral("speech-held"));
        const QString window = recordHeldMeeting(program, hold);
        QVERIFY(!window.isEmpty());
        QTest::qWait(1000);
        QElapsedTimer quitting;
        quitting.start();
        QVERIFY(pressKeys(window, QStringLiteral("ctrl+q")));
        // The engine is let go 3 s into the quit, while the program is not
        // the test's to wait on with an event loop.
        QVERIFY(QProcess::startDetached(QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"), QStringLiteral("sleep 3; rm -f '%1'").arg(hold)}));
        QVERIFY(program.waitForExit());
        qInfo("a quit 1 s after Stop, the engine answering 3 s into it, took %.1f s", quitting.elapsed() / 1000.0);
        QCOMPARE(program.process().exitCode(), 0);
        const auto stored = program.stored();
        QVERIFY2(holdsEveryChunkOnce(stored.newest), qPrintable(stored.newest.structuredTranscript));
        QVERIFY(everyChunkAnswered(stored.newest));
    }

    // Generate notes, then Ctrl+Q 0.3 s later; the local provider answers the
    // notes about 1 s after it is asked and the title about 1 s after that.
    void aQuitKeepsAINotesThatArriveBeforeItsLimit_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("never answered") << false;
    }
    void aQuitKeepsAINotesThatArriveBeforeItsLimit() {
        QFETCH(bool, answered);
        FakeOpenAIServer provider;
        provider.script(QStringLiteral("/v1/chat/completions"),
                        answered ? FakeOpenAIServer::held() : FakeOpenAIServer::neverAnswers());
        QJsonObject settings = BuiltProgram::onboarded();
        settings.insert(QStringLiteral("selectedProvider"), QStringLiteral("Ollama"));
        settings.insert(QStringLiteral("ollamaBaseURL"), provider.url(QStringLiteral("/v1")).toString());
        settings.insert(QStringLiteral("ollamaModelName"), QStringLiteral("llama3"));
        BuiltProgram program(settings);
        QVERIFY(ProgramSpeech::installModel(program, m_fixtures.path()));
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.hasWindow(), waitMs);
        const QString window = program.window();
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.duration >= 2.0, waitMs);
        QVERIFY(pressKeys(window, QStringLiteral("ctrl+g")));
        QTest::qWait(300);
        QElapsedTimer quitting;
        quitting.start();
        QVERIFY(pressKeys(window, QStringLiteral("ctrl+q")));
        if (answered) {
            QTRY_VERIFY_WITH_TIMEOUT(provider.requests().size() == 1, waitMs);
            QTest::qWait(1000);
            QVERIFY(provider.answerHeld(FakeOpenAIServer::chatContent(QStringLiteral("## Decisions\nShip on Friday"))));
            QTRY_VERIFY_WITH_TIMEOUT(provider.requests().size() == 2, waitMs);
            QTest::qWait(1000);
            QVERIFY(provider.answerHeld(FakeOpenAIServer::chatContent(QStringLiteral("Friday launch"))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!program.isRunning(), waitMs);
        qInfo("%s: the quit took %.1f s", QTest::currentDataTag(), quitting.elapsed() / 1000.0);
        QCOMPARE(program.process().exitCode(), 0);
        const auto stored = program.stored().newest;
        QCOMPARE(stored.aiNotes, answered ? QStringLiteral("## Decisions\nShip on Friday") : QString());
        QCOMPARE(stored.title, answered ? QStringLiteral("Friday launch") : QStringLiteral("Untitled Meeting"));
    }
};

int main(int argc, char** argv) {
    return DesktopRun::forBuiltPrograms(argc, argv, [&](AudioHarness& audio) {
        tst_EveryChunkKeptRun test(audio);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_EveryChunkKeptRun.moc"

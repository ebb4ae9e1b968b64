// The built program with a speech engine far slower than real time, held by
// the test until it lets it answer: every chunk's words reach their own
// meeting, however the program ends before the engine answers (a quit, a
// logout, a kill), once the quit's wait or the next start has them. Each case
// starts the real program on a private X display and bus, with a fresh home,
// and reads what its notes file kept.
#include "BuiltProgram.h"
#include "DesktopCommands.h"
#include "DesktopRun.h"
#include "ProgramSpeech.h"

#include "speech/SpeechTestSupport.h"
#include "support/AudioHarness.h"
#include "transcription/ChunkLedger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int waitMs = 60000;

using DesktopCommands::activateAction;
using DesktopCommands::pressKeys;

// The stored final microphone results.
QList<QJsonObject> microphoneResults(const QString& structured) {
    QList<QJsonObject> results;
    for (const auto& element : QJsonDocument::fromJson(structured.toUtf8()).array())
        if (element.toObject().value("source").toString() == QLatin1String("mic") &&
            !element.toObject().value("isEager").toBool())
            results.append(element.toObject());
    return results;
}

QStringList microphoneTexts(const QString& structured) {
    QStringList texts;
    for (const auto& result : microphoneResults(structured))
        texts.append(result.value("text").toString());
    return texts;
}

// How many of the engine's final microphone results the stored transcript has of each chunk.
QMap<qint64, int> microphoneWords(const QString& structured) {
    QMap<qint64, int> words;
    for (const auto& result : microphoneResults(structured))
        if (result.value("text").toString().startsWith(QLatin1String("Words ")))
            ++words[qint64(result.value("chunkIndex").toDouble())];
    return words;
}

// Every recorded chunk's words are in the meeting, each once.
bool holdsEveryChunkOnce(const StoredMeetings::Meeting& meeting) {
    const auto chunks = meeting.recordedChunks();
    const auto words = microphoneWords(meeting.structuredTranscript);
    return !chunks.isEmpty() && std::all_of(chunks.begin(), chunks.end(), [&](const ChunkLedger::Entry& chunk) {
        return words.value(chunk.chunkIndex) == 1;
    });
}

// The meeting holds its own chunks' words, each once, and no other chunk's:
// a chunk of another meeting shows as an index it has not, or as a second
// result of one it has.
bool holdsOnlyItsOwnChunks(const StoredMeetings::Meeting& meeting) {
    QMap<qint64, int> expected;
    for (const auto& chunk : meeting.recordedChunks())
        expected[chunk.chunkIndex] = 1;
    return !expected.isEmpty() && microphoneWords(meeting.structuredTranscript) == expected;
}

// Lets the engine answer once the case returns, however it returns: a failed
// check leaves the program to end without waiting for a held engine. Made
// after the program, so it comes before the program's end.
auto releasedOnReturn(const QString& hold) {
    return qScopeGuard([hold] { QFile::remove(hold); });
}

// The current second as the store writes times; a row written later reads greater.
QString thisSecond() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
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

    // Starts the program with its speech engine held while `hold` exists. The
    // program's window, or nothing.
    QString startHeld(BuiltProgram& program, const QString& hold) {
        if (!ProgramSpeech::installModel(program, m_fixtures.path()) ||
            !ProgramSpeech::wrapWorker(program, QStringLiteral(BQ_HELD_WORKER_SCRIPT), {hold}))
            return {};
        program.start();
        qunsetenv("BQ_SPEECH_WORKER");
        if (!QTest::qWaitFor([&] { return program.hasWindow(); }, waitMs))
            return {};
        return program.window();
    }

    // Records a meeting of three chunks (5 s, 5 s and the one Stop closes)
    // whose words wait for the engine. The program's window, or nothing.
    QString recordHeldMeeting(BuiltProgram& program, const QString& hold) {
        QFile(hold).open(QIODevice::WriteOnly);
        const QString window = startHeld(program, hold);
        if (window.isEmpty())
            return {};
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

    // The next start, with the engine answering, completes what the meeting
    // was left without: each chunk's words once, the rest as it was stored.
    void nextStartCompletes(BuiltProgram& program, const QString& hold, const StoredMeetings& afterQuit) {
        QFile::remove(hold);
        QElapsedTimer completing;
        completing.start();
        QVERIFY(!startHeld(program, hold).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.everyChunkAnswered(), waitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(holdsEveryChunkOnce(program.stored().newest),
                                  qPrintable(program.stored().newest.structuredTranscript), waitMs);
        qInfo("%s: the next start held every chunk's words %.1f s after it began", QTest::currentDataTag(),
              completing.elapsed() / 1000.0);
        program.signal(SIGTERM);
        QVERIFY(program.waitForExit());
        QCOMPARE(program.process().exitCode(), 0);
        const auto after = program.stored();
        QCOMPARE(after.count, afterQuit.count);
        QVERIFY2(holdsEveryChunkOnce(after.newest), qPrintable(after.newest.structuredTranscript));
        QCOMPARE(after.newest.duration, afterQuit.newest.duration);
        QCOMPARE(after.newest.title, afterQuit.newest.title);
        // The engine's words are the plain transcript's too.
        for (const QString& text : microphoneTexts(after.newest.structuredTranscript))
            QVERIFY2(after.newest.transcript.count(text) == 1, qPrintable(after.newest.transcript));
    }

    // Records a meeting whose words the engine holds, ends the program after
    // Stop as `end` says, and checks the stored words after the end and after
    // the next start.
    void endAfterStop(const QString& end, bool answersBeforeTheEnd) {
        BuiltProgram program(BuiltProgram::onboarded());
        const QString hold = QDir(program.homePath()).filePath(QStringLiteral("speech-held"));
        const auto release = releasedOnReturn(hold);
        const QString window = recordHeldMeeting(program, hold);
        QVERIFY(!window.isEmpty());
        const QString stopped = thisSecond();
        QElapsedTimer quitting;
        if (end == QLatin1String("SIGTERM once answered")) {
            QVERIFY(QFile::remove(hold));
            QTRY_VERIFY_WITH_TIMEOUT(holdsEveryChunkOnce(program.stored().newest), waitMs);
            QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.everyChunkAnswered(), waitMs);
            quitting.start();
            program.signal(SIGTERM);
        } else if (end == QLatin1String("ctrl+q once saved")) {
            // The finish's wait for the last chunk is over and its save is in.
            QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.updatedAt > stopped, waitMs);
            quitting.start();
            QVERIFY(pressKeys(window, QStringLiteral("ctrl+q")));
            QVERIFY(QFile::remove(hold));
        } else {
            // The user's moment after Stop.
            QTest::qWait(1000);
            const QString asked = thisSecond();
            quitting.start();
            if (end == QLatin1String("ctrl+q"))
                QVERIFY(pressKeys(window, QStringLiteral("ctrl+q")));
            else
                program.signal(end == QLatin1String("SIGTERM") ? SIGTERM : SIGKILL);
            // The engine answers once the quit has saved the meeting as it stood.
            if (end == QLatin1String("ctrl+q")) {
                QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.updatedAt >= asked, waitMs);
                QVERIFY(QFile::remove(hold));
            }
        }
        QVERIFY(program.waitForExit());
        const double quitSeconds = quitting.elapsed() / 1000.0;
        if (end != QLatin1String("SIGKILL")) {
            QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.process().exitCode(), 0);
        }
        const auto afterQuit = program.stored();
        QCOMPARE(afterQuit.count, 1);
        const auto chunks = afterQuit.newest.recordedChunks();
        QVERIFY2(chunks.size() >= 3, qPrintable(afterQuit.newest.recordingPath));
        qInfo("%s: the quit took %.1f s; %lld of %lld chunks' words stored", QTest::currentDataTag(), quitSeconds,
              qlonglong(microphoneWords(afterQuit.newest.structuredTranscript).size()), qlonglong(chunks.size()));
        if (answersBeforeTheEnd) {
            QVERIFY2(holdsEveryChunkOnce(afterQuit.newest), qPrintable(afterQuit.newest.structuredTranscript));
            QVERIFY(afterQuit.newest.everyChunkAnswered());
        }
        nextStartCompletes(program, hold, afterQuit);
    }

    // The meetings of a notes file that holds two, as the stop of the
    // first and the start of the second left them, `when` read.
    static void checkTwoMeetings(const StoredMeetings& stored, const char* when) {
        QCOMPARE(stored.count, 2);
        QVERIFY2(holdsOnlyItsOwnChunks(stored.oldest), qPrintable(stored.oldest.structuredTranscript));
        QVERIFY2(holdsOnlyItsOwnChunks(stored.newest), qPrintable(stored.newest.structuredTranscript));
        QVERIFY(stored.oldest.recordingPath != stored.newest.recordingPath);
        qInfo("%s: the first meeting holds %lld chunks' words, the second %lld", when,
              qlonglong(microphoneWords(stored.oldest.structuredTranscript).size()),
              qlonglong(microphoneWords(stored.newest.structuredTranscript).size()));
    }

private slots:
    void initTestCase() {
        const QString generated = makeSpeechFixtures(m_fixtures.path());
        QVERIFY2(generated.isEmpty(), qPrintable(generated));
        m_speech = m_audio.speech(QStringLiteral("We agreed to ship the launch on Friday. ").repeated(8));
        QVERIFY(!m_speech.isEmpty());
    }

    // The program ends after Stop while the engine answers: the words it
    // gives before the end are in the meeting at once, and the next start
    // adds none of them again.
    void aQuitKeepsTheWordsGivenBeforeItEnds_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("Stop, then wait") << QStringLiteral("SIGTERM once answered");
        // The engine answers once the quit has saved the meeting as it stood.
        QTest::newRow("Ctrl+Q 1 s after Stop") << QStringLiteral("ctrl+q");
        QTest::newRow("Ctrl+Q after the saved meeting shows") << QStringLiteral("ctrl+q once saved");
    }
    void aQuitKeepsTheWordsGivenBeforeItEnds() {
        QFETCH(QString, end);
        endAfterStop(end, true);
    }

    // Meeting A stops while the engine still holds its last chunks, and
    // New Meeting is asked for at once: B records at once, A's words go to A
    // as the engine gives them while B records, and B holds only its own;
    // after the quit and after the next start alike.
    void aMeetingStartedRightAfterStopTakesNoneOfTheLastWords() {
        BuiltProgram program(BuiltProgram::onboarded());
        const QString hold = QDir(program.homePath()).filePath(QStringLiteral("speech-held"));
        const auto release = releasedOnReturn(hold);
        const QString window = recordHeldMeeting(program, hold);
        QVERIFY(!window.isEmpty());
        QVERIFY(!program.stored().newest.everyChunkAnswered());
        QElapsedTimer starting;
        starting.start();
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        std::unique_ptr<QProcess> talking(m_audio.play(m_speech, QStringLiteral("bq_mic_feed")));
        QTRY_VERIFY_WITH_TIMEOUT(m_audio.recordStreamCount() > 0, waitMs);
        qInfo("the second meeting recorded %.1f s after it was asked for", starting.elapsed() / 1000.0);
        QTRY_COMPARE_WITH_TIMEOUT(program.stored().count, 2, waitMs);

        // The engine gives A's words while B records.
        QVERIFY(QFile::remove(hold));
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().oldest.everyChunkAnswered(), waitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(holdsOnlyItsOwnChunks(program.stored().oldest),
                                  qPrintable(program.stored().oldest.structuredTranscript), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.duration >= 6.0, waitMs);
        QVERIFY(pressKeys(window, QStringLiteral("ctrl+s")));
        QTRY_COMPARE_WITH_TIMEOUT(m_audio.recordStreamCount(), 0, waitMs);
        talking->kill();
        talking->waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.everyChunkAnswered(), waitMs);

        QElapsedTimer quitting;
        quitting.start();
        QVERIFY(pressKeys(window, QStringLiteral("ctrl+q")));
        QVERIFY(program.waitForExit());
        qInfo("the quit took %.1f s", quitting.elapsed() / 1000.0);
        QCOMPARE(program.process().exitCode(), 0);
        const auto afterQuit = program.stored();
        checkTwoMeetings(afterQuit, "after the quit");

        QVERIFY(!startHeld(program, hold).isEmpty());
        program.signal(SIGTERM);
        QVERIFY(program.waitForExit());
        const auto afterNextStart = program.stored();
        checkTwoMeetings(afterNextStart, "after the next start");
        QCOMPARE(afterNextStart.oldest.structuredTranscript, afterQuit.oldest.structuredTranscript);
        QCOMPARE(afterNextStart.newest.structuredTranscript, afterQuit.newest.structuredTranscript);
    }

    // The program ends after Stop before the engine answers, past a logout's
    // limit or killed: the next start transcribes every chunk it left and adds
    // each chunk's words once.
    void theNextStartCompletesTheMeeting_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("SIGTERM 1 s after Stop") << QStringLiteral("SIGTERM");
        QTest::newRow("SIGKILL 1 s after Stop") << QStringLiteral("SIGKILL");
    }
    void theNextStartCompletesTheMeeting() {
        QFETCH(QString, end);
        endAfterStop(end, false);
    }
};

int main(int argc, char** argv) {
    return DesktopRun::forBuiltPrograms(argc, argv, [&](AudioHarness& audio) {
        tst_EveryChunkKeptRun test(audio);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_EveryChunkKeptRun.moc"

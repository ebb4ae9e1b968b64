// The built program under the faults of a user's desktop: ended by a signal
// at logout, killed, or started over a store it cannot write. Each case starts
// the real program on a private X display and bus, with a fresh home, and
// reads what its notes file kept.
#include "BuiltProgram.h"
#include "DesktopCommands.h"
#include "DesktopRun.h"
#include "ProgramSpeech.h"

#include "speech/SpeechTestSupport.h"
#include "support/AudioHarness.h"
#include "support/StoreFault.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int waitMs = 60000;

const QJsonObject onboarded = BuiltProgram::onboarded();

using DesktopCommands::activateAction;
using DesktopCommands::pressKeys;
using DesktopCommands::runToEnd;

bool installSpeechModel(const BuiltProgram& program, const QString& fixtures) {
    return ProgramSpeech::installModel(program, fixtures);
}

// The newest chunk a stored structured transcript has a final result of; -1 for none.
int newestFinalChunk(const QString& structured) {
    int newest = -1;
    for (const auto& element : QJsonDocument::fromJson(structured.toUtf8()).array())
        if (!element.toObject().value("isEager").toBool())
            newest = std::max(newest, element.toObject().value("chunkIndex").toInt());
    return newest;
}

// The first chunk a final result of the microphone heard words in; -1 for none.
int firstMicrophoneChunkWithWords(const QString& structured) {
    int first = -1;
    for (const auto& element : QJsonDocument::fromJson(structured.toUtf8()).array()) {
        const QJsonObject result = element.toObject();
        if (result.value("source").toString() != QLatin1String("mic") || result.value("isEager").toBool() ||
            !result.value("text").toString().contains(QLatin1String("Hello world")))
            continue;
        const int chunk = result.value("chunkIndex").toInt();
        first = first < 0 ? chunk : std::min(first, chunk);
    }
    return first;
}

// Whether the transcript holds a final result of the microphone: the meeting
// records less than its one chunk, so that is the words of the chunk its stop closed.
bool holdsMicrophoneWords(const QString& structured) {
    return firstMicrophoneChunkWithWords(structured) >= 0;
}

// Whether a recording of the program has begun its microphone chunk `index`.
bool hasChunkFile(const BuiltProgram& program, int index) {
    const QDir documents(QDir(program.homePath()).filePath(QStringLiteral("Documents")));
    for (const QString& folder : documents.entryList({QStringLiteral("Recording_*")}, QDir::Dirs))
        if (QFile::exists(documents.filePath(folder + QStringLiteral("/mic_audio_%1.wav").arg(index))))
            return true;
    return false;
}

// The speech engine the program starts: the real one, `seconds` slower on every piece of audio.
bool useSlowSpeechEngine(const BuiltProgram& program, int seconds) {
    return ProgramSpeech::wrapWorker(program, QStringLiteral(BQ_SLOW_WORKER_SCRIPT), {QString::number(seconds)});
}

// Types into the program's window as the user does.
bool typeInto(const QString& window, const QString& text) {
    return runToEnd(QStringLiteral("xdotool"), {"windowactivate", "--sync", window}).ok &&
           runToEnd(QStringLiteral("xdotool"), {"type", "--delay", "20", text}).ok;
}

} // namespace

class tst_MeetingSurvivesFaultsRun : public QObject {
    Q_OBJECT
public:
    explicit tst_MeetingSurvivesFaultsRun(AudioHarness& audio) : m_audio(audio) {}

private:
    AudioHarness& m_audio;
    QTemporaryDir m_fixtures;

private slots:
    void initTestCase() {
        const QString generated = makeSpeechFixtures(m_fixtures.path());
        QVERIFY2(generated.isEmpty(), qPrintable(generated));
    }

    void anEndingSignalSavesTheMeetingBeingRecorded_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("times");
        QTest::newRow("logout") << SIGTERM << 1;
        QTest::newRow("Ctrl+C") << SIGINT << 1;
        QTest::newRow("terminal closed") << SIGHUP << 1;
        // A second signal while the first one's save runs changes nothing.
        QTest::newRow("logout, twice") << SIGTERM << 2;
    }
    void anEndingSignalSavesTheMeetingBeingRecorded() {
        QFETCH(int, signal);
        QFETCH(int, times);
        BuiltProgram program(onboarded);
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.hasWindow(), waitMs);
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(program.stored().count, 1, waitMs);
        // Two seconds recorded: the meeting's row keeps its duration while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.duration >= 2.0, waitMs);
        for (int sent = 0; sent < times; ++sent)
            program.signal(signal);
        QVERIFY(program.waitForExit());
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        const StoredMeetings stored = program.stored();
        QCOMPARE(stored.count, 1);
        QVERIFY2(stored.newest.duration >= 2.0, qPrintable(QString::number(stored.newest.duration)));
        QVERIFY(!stored.newest.recordingPath.isEmpty());
    }

    // Stop, then a quit a second later (or none), while the slow model still
    // transcribes the last chunk: the stored meeting has that chunk's words.
    void theLastChunksWordsAreKeptAfterStop_data() {
        QTest::addColumn<QString>("quit");
        QTest::newRow("waiting after Stop") << QString();
        QTest::newRow("Ctrl+Q") << QStringLiteral("ctrl+q");
        QTest::newRow("logout") << QStringLiteral("SIGTERM");
        // A second signal while the first one's finish runs changes nothing.
        QTest::newRow("logout, twice") << QStringLiteral("SIGTERM twice");
    }
    void theLastChunksWordsAreKeptAfterStop() {
        QFETCH(QString, quit);
        QJsonObject settings = onboarded;
        settings.insert(QStringLiteral("chunkDurationSeconds"), 30);
        BuiltProgram program(settings);
        QVERIFY(installSpeechModel(program, m_fixtures.path()));
        QVERIFY(useSlowSpeechEngine(program, 3));
        const QString speech = m_audio.speech(QStringLiteral("We agreed to ship the launch on Friday. ").repeated(2));
        QVERIFY(!speech.isEmpty());
        program.start();
        qunsetenv("BQ_SPEECH_WORKER");
        QTRY_VERIFY_WITH_TIMEOUT(program.hasWindow(), waitMs);
        const QString window = program.window();
        std::unique_ptr<QProcess> talking(m_audio.play(speech, QStringLiteral("bq_mic_feed")));
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_audio.recordStreamCount() >= 1, waitMs);
        // Four seconds of the words recorded, as the meeting's row keeps them while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.duration >= 4.0, waitMs);
        QVERIFY(pressKeys(window, QStringLiteral("ctrl+s")));
        QTRY_COMPARE_WITH_TIMEOUT(m_audio.recordStreamCount(), 0, waitMs);
        QElapsedTimer sinceStop;
        sinceStop.start();
        if (quit.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(holdsMicrophoneWords(program.stored().newest.structuredTranscript), waitMs);
            qInfo("the last chunk's words stored %.1f s after Stop", sinceStop.elapsed() / 1000.0);
            program.signal(SIGTERM);
            QVERIFY(program.waitForExit());
        } else {
            // The quit comes a second after Stop, while the slow engine still holds the last chunk.
            QTest::qWait(1000);
            QElapsedTimer quitting;
            quitting.start();
            if (quit == QLatin1String("ctrl+q")) {
                QVERIFY(pressKeys(window, quit));
            } else {
                program.signal(SIGTERM);
                if (quit.endsWith(QLatin1String("twice"))) {
                    // The second signal lands while the first one's save runs.
                    QTest::qWait(500);
                    program.signal(SIGTERM);
                }
            }
            QVERIFY(program.waitForExit());
            qInfo("a quit 1 s after Stop (%s) took %.1f s", qPrintable(quit), quitting.elapsed() / 1000.0);
        }
        talking->kill();
        talking->waitForFinished();
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        const StoredMeetings stored = program.stored();
        QCOMPARE(stored.count, 1);
        QVERIFY2(holdsMicrophoneWords(stored.newest.structuredTranscript),
                 qPrintable(stored.newest.structuredTranscript));
        QVERIFY2(stored.newest.transcript.contains(QStringLiteral("Hello world")),
                 qPrintable(stored.newest.transcript));
        QVERIFY(stored.newest.duration >= 3.0);
    }

    // Another program holds the notes file when Ctrl+R comes, longer than the
    // store waits for it: the meeting records at once all the same, so the
    // words said right after Ctrl+R are in its first chunk, and its row is
    // written once the file is free.
    void aMeetingStartedWhileTheStoreIsHeldRecordsFromItsFirstSecond() {
        BuiltProgram program(onboarded);
        QVERIFY(installSpeechModel(program, m_fixtures.path()));
        const QString speech = m_audio.speech(QStringLiteral("We begin."));
        QVERIFY(!speech.isEmpty());
        qInfo("the words said at Ctrl+R last %.1f s", AudioWav::read(speech).seconds());
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.hasWindow(), waitMs);
        const QString window = program.window();
        // The notes file is there once the content is, with the menus.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program.databasePath()), waitMs);
        QVERIFY(runToEnd(QStringLiteral("xdotool"), {"windowactivate", "--sync", window}).ok);
        std::unique_ptr<QProcess> talking;
        {
            auto held = StoreFault::lock(program.databasePath());
            QVERIFY(held.isActive());
            QElapsedTimer sincePress;
            talking.reset(m_audio.play(speech, QStringLiteral("bq_mic_feed")));
            sincePress.start();
            QVERIFY(runToEnd(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "ctrl+r"}).ok);
            QTRY_VERIFY_WITH_TIMEOUT(m_audio.recordStreamCount() >= 2, waitMs);
            qInfo("Ctrl+R with the notes file held: both record streams running after %.2f s",
                  sincePress.elapsed() / 1000.0);
            // Held until the meeting's first chunk is closed, past the store's
            // wait for the file: the meeting's first write is refused.
            QTRY_VERIFY_WITH_TIMEOUT(hasChunkFile(program, 1), waitMs);
        }
        // Once the file is free the running meeting's row is written.
        QTRY_COMPARE_WITH_TIMEOUT(program.stored().count, 1, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.duration >= 5.0, waitMs);
        QVERIFY(pressKeys(window, QStringLiteral("ctrl+s")));
        QTRY_COMPARE_WITH_TIMEOUT(m_audio.recordStreamCount(), 0, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(holdsMicrophoneWords(program.stored().newest.structuredTranscript), waitMs);
        talking->waitForFinished();
        program.signal(SIGTERM);
        QVERIFY(program.waitForExit());
        const StoredMeetings stored = program.stored();
        QCOMPARE(stored.count, 1);
        // The chunk the words were said in is the meeting's first.
        QVERIFY2(firstMicrophoneChunkWithWords(stored.newest.structuredTranscript) == 0,
                 qPrintable(stored.newest.structuredTranscript));
    }

    // Killed 13 s into a meeting with speech and typing: the row keeps what
    // its last checkpoint had, and the next start lists it and records anew.
    void aKilledMeetingKeepsWhatWasRecorded() {
        constexpr qint64 killAtMs = 13000;
        constexpr double chunkSeconds = 5;
        BuiltProgram program(onboarded);
        QVERIFY(installSpeechModel(program, m_fixtures.path()));
        const QString speech =
            m_audio.speech(QStringLiteral("We agreed to ship the launch on Friday. ").repeated(6));
        QVERIFY(!speech.isEmpty());
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.hasWindow(), waitMs);
        const QString window = program.window();
        std::unique_ptr<QProcess> talking(m_audio.play(speech, QStringLiteral("bq_mic_feed")));
        // The meeting can't have begun before it was asked for.
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        // The meeting's clock starts with its capture.
        QTRY_VERIFY_WITH_TIMEOUT(m_audio.recordStreamCount() >= 1, waitMs);
        QElapsedTimer meeting;
        meeting.start();

        // Words typed at known moments; the newest one kept tells how much typing was lost.
        const QList<std::pair<qint64, QString>> words{
            {2000, "alpha"}, {5000, "bravo"}, {8000, "charlie"}, {10000, "delta"}, {12000, "echo"}};
        QList<qint64> typedAtMs;
        // When the row first held each chunk's transcript, for the figures.
        QMap<int, qint64> chunkStoredAtMs;
        const auto watchUntil = [&](qint64 atMs) {
            while (meeting.elapsed() < atMs) {
                const int chunk = newestFinalChunk(program.stored().newest.structuredTranscript);
                if (chunk >= 0 && !chunkStoredAtMs.contains(chunk))
                    chunkStoredAtMs.insert(chunk, meeting.elapsed());
                QTest::qWait(int(std::min<qint64>(100, atMs - meeting.elapsed())));
            }
        };
        for (const auto& [atMs, word] : words) {
            watchUntil(atMs);
            QVERIFY(typeInto(window, word + QLatin1Char(' ')));
            typedAtMs.append(meeting.elapsed());
        }
        watchUntil(killAtMs);
        program.signal(SIGKILL);
        const qint64 killedAtMs = meeting.elapsed();
        const qint64 killedSinceAskedMs = sinceAsked.elapsed();
        QVERIFY(program.waitForExit());
        talking->kill();
        talking->waitForFinished();

        const StoredMeetings killed = program.stored();
        QCOMPARE(killed.count, 1);
        const auto& kept = killed.newest;
        QVERIFY2(kept.transcript.contains(QStringLiteral("Hello world")), qPrintable(kept.transcript));
        QVERIFY2(kept.userNotes.contains(QStringLiteral("alpha")), qPrintable(kept.userNotes));
        QVERIFY(!kept.recordingPath.isEmpty());
        QVERIFY(!QDir(kept.recordingPath).entryList({QStringLiteral("*.wav")}, QDir::Files).isEmpty());
        // The meeting's clock starts a little before its capture streams show,
        // and on a loaded machine seconds before the test sees them: it keeps
        // no more than the time since it was asked for.
        const double durationLost = double(killedAtMs) / 1000.0 - kept.duration;
        QVERIFY2(kept.duration <= double(killedSinceAskedMs) / 1000.0 + 0.5 && durationLost <= 5.0,
                 qPrintable(
                     QStringLiteral("kept %1 s of a meeting killed %2 s after its capture showed, %3 s after "
                                    "it was asked for")
                         .arg(kept.duration)
                         .arg(killedAtMs / 1000.0)
                         .arg(killedSinceAskedMs / 1000.0)));
        qsizetype newestWord = -1;
        for (qsizetype i = 0; i < words.size(); ++i)
            if (kept.userNotes.contains(words[i].second))
                newestWord = i;
        // The scripted model hears the same sentence in every chunk, so only the
        // first chunk's text is new; the figure is how soon the row had it.
        QVERIFY(newestFinalChunk(kept.structuredTranscript) >= 0);
        QVERIFY(chunkStoredAtMs.contains(0));
        qInfo("killed at %.1f s: duration kept %.1f s; first chunk's transcript in the row %.1f s after the chunk "
              "ended; newest word kept was typed %.1f s before the kill",
              killedAtMs / 1000.0, kept.duration, chunkStoredAtMs.value(0) / 1000.0 - chunkSeconds,
              newestWord < 0 ? -1.0 : (killedAtMs - typedAtMs[newestWord]) / 1000.0);

        // The next start lists the meeting as it was kept, and a new meeting records.
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.hasWindow(), waitMs);
        QCOMPARE(program.stored().count, 1);
        QCOMPARE(activateAction(QStringLiteral("new-meeting")).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(program.stored().count, 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(program.stored().newest.duration >= 2.0, waitMs);
        QVERIFY(!program.stored().newest.recordingPath.isEmpty());
        QVERIFY(program.stored().newest.recordingPath != kept.recordingPath);
        program.signal(SIGTERM);
        QVERIFY(program.waitForExit());
        QCOMPARE(program.process().exitCode(), 0);
        const StoredMeetings after = program.stored();
        QCOMPARE(after.count, 2);
        QCOMPARE(after.oldest.userNotes, kept.userNotes);
        QCOMPARE(after.oldest.transcript, kept.transcript);
        QCOMPARE(after.oldest.duration, kept.duration);
    }
};

int main(int argc, char** argv) {
    return DesktopRun::forBuiltPrograms(argc, argv, [&](AudioHarness& audio) {
        tst_MeetingSurvivesFaultsRun test(audio);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_MeetingSurvivesFaultsRun.moc"

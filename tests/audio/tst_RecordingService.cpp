/*
 * Records real audio streams through RecordingService and inspects the WAV files, the chunk
 * callbacks and the metadata that come out. Each recording test plays generated sound into the
 * speakers, the microphone feed or both, while a ChunkLog collects the chunks as the service hands
 * them over. A service must have its microphone set up before it starts, and its last chunk may
 * arrive only after the stop has returned, so the tests wait for the expected count before they
 * read files. The temporary home, the audio harness and the queues are shared by the tests. The
 * last test covers folder naming and records nothing.
 */
#include "audio/AudioSourceManager.h"
#include "audio/RecordingFolder.h"
#include "audio/RecordingQueues.h"
#include "audio/RecordingService.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// What the consumer saw of each chunk at the moment it was handed over.
struct Handed {
    AudioChunk chunk;
    // For an eager snapshot this is true without a look at the file. For a closed chunk it tells
    // whether the microphone file could already be read as a valid WAV.
    bool micComplete = false;
};

// Collects chunks from the service's callback. The lock lets the callback add from another thread
// while the test polls the counts.
class ChunkLog {
public:
    void add(const AudioChunk& chunk) {
        // The file is read here, during the callback, because a later read would hide one that was
        // finished too late. It happens before the lock is taken, so disk work doesn't block the
        // readers.
        const bool complete = chunk.isEager || AudioWav::read(chunk.micAudioURL.toLocalFile()).valid;
        std::lock_guard lock(m_mutex);
        m_chunks.append({chunk, complete});
    }
    // Returns a copy, so callers can loop over it without the lock while more chunks arrive.
    QList<Handed> all() const {
        std::lock_guard lock(m_mutex);
        return m_chunks;
    }
    // The chunks closed by the timer or a stop, without the eager snapshots.
    QList<Handed> finals() const {
        QList<Handed> result;
        for (const auto& handed : all())
            if (!handed.chunk.isEager)
                result.append(handed);
        return result;
    }
    // Counts the eager snapshots for true and the closed chunks for false. A chunk handed over
    // twice counts twice, so a repeated handover breaks the exact comparisons.
    int count(bool eager) const {
        int n = 0;
        for (const auto& handed : all())
            n += handed.chunk.isEager == eager;
        return n;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    QList<Handed> m_chunks;
};

// The largest departure from a pure tone that advances `step` radians a sample.
// Each sample of a sine is 2 cos(step) times the one before, less the one before
// that, so a sample lost or repeated shows as a jump of a good part of the
// amplitude. Silence (where a player fell behind) is left out, and so are the
// tone's first and last 50 ms, where the sound server fades it in and out.
double largestToneBreak(const QVector<float>& samples, double step) {
    // At 44100 samples a second, 50 ms is 2205 samples.
    const qsizetype fade = 2205;
    const auto sounding = [](float sample) { return sample != 0; };
    const qsizetype first = std::find_if(samples.begin(), samples.end(), sounding) - samples.begin();
    // One past the last sample that isn't zero. When everything is silent, first is the size and
    // last is 0, so the loop doesn't run and the result is 0. Callers therefore need a separate
    // loudness check to tell silence from a clean tone.
    const qsizetype last = samples.rend() - std::find_if(samples.rbegin(), samples.rend(), sounding);
    // For 3000 Hz at 44100 Hz the step is about 0.427 radians, which makes this factor about 1.82.
    const double factor = 2 * std::cos(step);
    double largest = 0;
    for (qsizetype i = first + fade; i < last - fade; ++i) {
        // The formula spans three samples, so a zero in any of them rules the position out. This
        // keeps the edge between silence and tone from counting as a break. A tone sample of
        // exactly zero is skipped as well.
        if (samples[i] == 0 || samples[i - 1] == 0 || samples[i - 2] == 0)
            continue;
        largest = std::max(largest, std::abs(samples[i] - factor * samples[i - 1] + samples[i - 2]));
    }
    return largest;
}

// The index in a chunk file's name ("mic_audio_3.wav": 3).
int chunkIndex(const QUrl& url) {
    // The part after the last underscore is "3.wav", and the part before its dot is "3". Comparing
    // numbers puts chunk 10 after chunk 9, where comparing text would put it before chunk 2.
    return url.fileName().section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0).toInt();
}

} // namespace

// The members are destroyed in reverse order, so the queues go first, then the audio harness, and
// the temporary home last.
class tst_RecordingService : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<AudioHarness> m_audio;
    RecordingQueues m_queues;

    // The callback keeps a reference to the log, so the log must outlive the service. The tests
    // declare the log first for that reason. The folder is made here, before recording starts;
    // mkpath also succeeds if it already exists.
    std::unique_ptr<RecordingService> makeService(ChunkLog& log, double chunkDuration) {
        auto service = std::make_unique<RecordingService>(AudioSourceManager::shared(), m_queues);
        service->chunkDuration = chunkDuration;
        service->chunkCompletedCallback = [&log](const AudioChunk& chunk) { log.add(chunk); };
        QDir().mkpath(service->recordingFolderURL().toLocalFile());
        return service;
    }

private slots:
    void initTestCase() {
        m_home = std::make_unique<TemporaryHome>();
        m_audio = std::make_unique<AudioHarness>();
        // When a check fails in initTestCase, Qt Test runs none of the test functions, so they can
        // rely on a working harness.
        QVERIFY(m_audio->isReady());
    }

    void recordsBothSourcesInChunks() {
        // Speech goes to the speakers and a steady tone to the microphone feed, so both sources
        // carry sound of their own.
        const QString speech = m_audio->speech(
            QStringLiteral("The quarterly numbers look good. Let us ship the release on Friday."));
        const QString tone = m_audio->tone(440, 6);
        QVERIFY(!speech.isEmpty() && !tone.isEmpty());
        ChunkLog log;
        const double chunkDuration = 2;
        auto service = makeService(log, chunkDuration);
        QVERIFY(service->setupMicrophone());
        QVERIFY(service->startRecording());
        QVERIFY(service->isRecording());
        std::unique_ptr<QProcess> system(m_audio->play(speech, QStringLiteral("bq_speakers")));
        std::unique_ptr<QProcess> mic(m_audio->play(tone, QStringLiteral("bq_mic_feed")));
        // Three closed chunks make sure that chunk 1 was closed by the timer and not by the stop,
        // which the overlap check further down relies on.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(false) >= 3 && log.count(true) >= 1, 60000);
        // System audio comes from the default sink's monitor; the microphone asks for echo cancellation.
        const QString streams = m_audio->pactl({QStringLiteral("list"), QStringLiteral("source-outputs")});
        QString monitorIndex;
        // The short listing is separated by tabs, with the index in field 0 and the name in field
        // 1. The long listing refers to a source by its index, so the monitor's name has to be
        // turned into one first.
        for (const auto& line :
             m_audio->pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                 .split(QLatin1Char('\n')))
            if (line.section(QLatin1Char('\t'), 1, 1) == QStringLiteral("bq_speakers.monitor"))
                monitorIndex = line.section(QLatin1Char('\t'), 0, 0);
        // Gives one block per recording stream, so the source line checked below belongs to the
        // same stream as the media name.
        const QStringList blocks = streams.split(QStringLiteral("Source Output #"));
        const auto tap = std::find_if(blocks.begin(), blocks.end(), [](const QString& block) {
            return block.contains(QStringLiteral("media.name = \"Tap-0\""));
        });
        QVERIFY(!monitorIndex.isEmpty() && tap != blocks.end());
        // The newline ends the number. Without it, index 1 would also match a stream on source 12.
        QVERIFY(tap->contains(QStringLiteral("Source: ") + monitorIndex + QLatin1Char('\n')));
        QVERIFY(streams.contains(QStringLiteral("filter.want = \"echo-cancel\"")));
        QTRY_COMPARE_WITH_TIMEOUT(system->state(), QProcess::NotRunning, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(mic->state(), QProcess::NotRunning, 60000);
        const auto folder = service->stopRecording();
        QVERIFY(folder);
        QCOMPARE(*folder, service->recordingFolderURL());
        // The last chunk can be handed over after stopRecording returns. Indexes start at 0, so a
        // current index of 3 means four closed chunks.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(false) == int(service->currentChunkIndex()) + 1, 10000);

        const QDir dir(folder->toLocalFile());
        QVERIFY(dir.dirName().startsWith(QStringLiteral("Recording_")));
        QCOMPARE(dir.absolutePath(), QDir(Paths::homeDocumentsDirectory()).absoluteFilePath(dir.dirName()));
        // The maximum over all chunks is checked, because single chunks may be quiet, such as one
        // recorded after the players have ended.
        double loudestSystem = 0;
        double loudestMic = 0;
        for (const auto& handed : log.all()) {
            const auto& chunk = handed.chunk;
            QVERIFY2(handed.micComplete, qPrintable(chunk.micAudioURL.toLocalFile()));
            QVERIFY(chunk.startTime <= chunk.endTime);
            // The format checks below are for closed chunks; a snapshot has only a placeholder in
            // place of a microphone file.
            if (chunk.isEager)
                continue;
            const auto system = AudioWav::read(chunk.systemAudioURL.toLocalFile());
            QVERIFY2(system.valid, qPrintable(chunk.systemAudioURL.toLocalFile()));
            QCOMPARE(system.riff.left(4), QByteArray("RIFF"));
            // The RIFF header takes 12 bytes and a plain format block 24, so the data block starts
            // at byte 36 when nothing is stored between them.
            QCOMPARE(system.riff.mid(36, 4), QByteArray("data"));
            // Format 1 is integer PCM. The microphone file below has format 3, which is floating
            // point, hence its 32 bits a sample.
            QCOMPARE(system.audioFormat, quint16(1));
            QCOMPARE(system.channels, quint16(1));
            // The speakers run at 44100 Hz, not the recorder's starting guess of 48000.
            QCOMPARE(system.sampleRate, 44100u);
            // 44100 samples of one channel at 2 bytes each make 88200 bytes a second.
            QCOMPARE(system.byteRate, 88200u);
            QCOMPARE(system.blockAlign, quint16(2));
            QCOMPARE(system.bitsPerSample, quint16(16));
            const auto mic = AudioWav::read(chunk.micAudioURL.toLocalFile());
            QVERIFY(mic.valid);
            QCOMPARE(mic.audioFormat, quint16(3));
            QCOMPARE(mic.channels, quint16(1));
            QCOMPARE(mic.bitsPerSample, quint16(32));
            QCOMPARE(mic.sampleRate, 44100u);
            loudestSystem = std::max(loudestSystem, system.rms());
            loudestMic = std::max(loudestMic, mic.rms());
        }
        QVERIFY2(loudestSystem > 0.02, qPrintable(QString::number(loudestSystem)));
        QVERIFY2(loudestMic > 0.1, qPrintable(QString::number(loudestMic)));

        // A timer-closed chunk after the first carries the 2 s overlap of the one before.
        const auto middle = AudioWav::read(dir.filePath(QStringLiteral("system_audio_1.wav")));
        const auto handed = log.all();
        const auto handedMiddle = std::find_if(handed.begin(), handed.end(), [](const Handed& entry) {
            return !entry.chunk.isEager &&
                   entry.chunk.systemAudioURL.fileName() == QStringLiteral("system_audio_1.wav");
        });
        QVERIFY(handedMiddle != handed.end());
        const double span = handedMiddle->chunk.startTime.msecsTo(handedMiddle->chunk.endTime) / 1000.0;
        QVERIFY(span > chunkDuration - 0.5);
        // The start time doesn't include the overlap: a chunk open for 2 s should hold about 4 s
        // of audio, and anything from 3.5 to 4.5 s passes.
        QVERIFY2(qAbs(middle.seconds() - (span + 2)) < 0.5,
                 qPrintable(QStringLiteral("%1 s for a chunk of %2 s").arg(middle.seconds()).arg(span)));
        auto finals = log.finals();
        // Chunks may be handed over in another order than they were recorded, so the last one is
        // found by its start time.
        std::sort(finals.begin(), finals.end(),
                  [](const Handed& a, const Handed& b) { return a.chunk.startTime < b.chunk.startTime; });
        const auto last = finals.constLast().chunk;
        QVERIFY(last.isPartial);

        const auto eager = QDir(Paths::temporaryDirectory())
                               .entryInfoList({QStringLiteral("eager_system_*_*.wav")}, QDir::Files);
        QVERIFY(!eager.isEmpty());
        for (const auto& file : eager) {
            // The wildcard above accepts any text between the underscores. The expression demands
            // digits there, and exactly thirteen in the last group.
            QVERIFY(QRegularExpression(QStringLiteral("^eager_system_\\d+_\\d{13}\\.wav$"))
                        .match(file.fileName())
                        .hasMatch());
            QCOMPARE(AudioWav::read(file.filePath()).sampleRate, 44100u);
        }
        for (const auto& handed : log.all())
            if (handed.chunk.isEager)
                QCOMPARE(handed.chunk.micAudioURL.fileName(), QStringLiteral("eager_mic_placeholder.wav"));

        QFile file(dir.filePath(QStringLiteral("recording_metadata.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject metadata = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(metadata.value(QStringLiteral("sessionTimestamp")).toString(), service->sessionTimestamp());
        QCOMPARE(metadata.value(QStringLiteral("totalChunks")).toInt(),
                 int(service->currentChunkIndex()) + 1);
        QCOMPARE(metadata.value(QStringLiteral("recordingPath")).toString(), folder->toLocalFile());
        QCOMPARE(metadata.value(QStringLiteral("isDirectory")).toBool(), true);
        QCOMPARE(metadata.value(QStringLiteral("chunkDurationSeconds")).toDouble(), chunkDuration);
        // Ten minutes of slack cover a slow run, while a date written in milliseconds would still
        // be off by a factor of a thousand.
        QVERIFY(qAbs(metadata.value(QStringLiteral("recordingDate")).toDouble() -
                     QDateTime::currentSecsSinceEpoch()) < 600);
        const QJsonArray chunks = metadata.value(QStringLiteral("chunks")).toArray();
        QCOMPARE(chunks.size(), metadata.value(QStringLiteral("totalChunks")).toInt());
        for (int i = 0; i < chunks.size(); ++i)
            QCOMPARE(
                chunks[i].toObject(),
                (QJsonObject{{QStringLiteral("index"), i},
                             {QStringLiteral("systemAudio"), QStringLiteral("system_audio_%1.wav").arg(i)},
                             {QStringLiteral("micAudio"), QStringLiteral("mic_audio_%1.wav").arg(i)}}));
        // No source is chosen in this test, so the entry for the default browser is expected.
        QCOMPARE(metadata.value(QStringLiteral("audioSource")).toObject(),
                 (QJsonObject{{QStringLiteral("type"), QStringLiteral("default_browser")},
                              {QStringLiteral("id"), QStringLiteral("default_browser")},
                              {QStringLiteral("name"), QStringLiteral("Default Browser")},
                              {QStringLiteral("bundleID"), QStringLiteral("N/A")}}));
        // Stopping must also close the recording streams on the sound server.
        QCOMPARE(m_audio->recordStreamCount(), 0);
    }

    // Plays one pure tone into both sources, so that any sample lost or repeated where two chunks
    // meet breaks the sine. The microphone chunks are joined and checked as one signal, while the
    // system-audio chunks are compared over their overlap.
    void chunkEdgesLoseAndRepeatNothing() {
        const int hertz = 3000;
        // At about 0.427 radians a sample, neighbouring samples differ by up to 0.42 of the
        // amplitude. One dropped sample thus stands far above the limit of 0.01, which it would
        // not do as clearly with a low tone.
        const double step = 2 * M_PI * hertz / 44100;
        const QString tone = m_audio->tone(hertz, 7);
        QVERIFY(!tone.isEmpty());
        ChunkLog log;
        auto service = makeService(log, 2);
        QVERIFY(service->setupMicrophone());
        QVERIFY(service->startRecording());
        std::unique_ptr<QProcess> system(m_audio->play(tone, QStringLiteral("bq_speakers")));
        std::unique_ptr<QProcess> mic(m_audio->play(tone, QStringLiteral("bq_mic_feed")));
        QTRY_COMPARE_WITH_TIMEOUT(system->state(), QProcess::NotRunning, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(mic->state(), QProcess::NotRunning, 60000);
        QVERIFY(service->stopRecording());
        QTRY_VERIFY_WITH_TIMEOUT(log.count(false) == int(service->currentChunkIndex()) + 1, 10000);
        auto finals = log.finals();
        // Three chunks give at least two edges to examine.
        QVERIFY(finals.size() >= 3);
        // The joined signal only makes sense in recording order, which the number in the file name
        // gives.
        std::sort(finals.begin(), finals.end(), [](const Handed& a, const Handed& b) {
            return chunkIndex(a.chunk.micAudioURL) < chunkIndex(b.chunk.micAudioURL);
        });

        // The microphone's chunks follow each other without overlap: joined, they are one tone.
        QVector<float> microphone;
        for (const auto& handed : finals) {
            const auto file = AudioWav::read(handed.chunk.micAudioURL.toLocalFile());
            QVERIFY(file.valid);
            microphone += file.samples;
            // Each holds the audio of the time between its boundaries.
            if (!handed.chunk.isPartial) {
                const double span = handed.chunk.startTime.msecsTo(handed.chunk.endTime) / 1000.0;
                QVERIFY2(qAbs(file.seconds() - span) < 0.3,
                         qPrintable(QStringLiteral("%1 s of audio in a chunk of %2 s").arg(file.seconds()).arg(span)));
            }
        }
        // Used only for its rms(). A silent recording would show no break at all, so the loudness
        // has to be checked first.
        AudioWav joined;
        joined.samples = microphone;
        QVERIFY(joined.rms() > 0.2);
        const double microphoneBreak = largestToneBreak(microphone, step);
        QVERIFY2(microphoneBreak < 0.01, qPrintable(QString::number(microphoneBreak)));

        // Each system-audio chunk starts with the last 2 s of the one before, sample for
        // sample (each chunk is raised to its own peak, so up to one factor).
        const qsizetype overlap = 2 * 44100;
        for (qsizetype i = 0; i < finals.size(); ++i) {
            const auto current = AudioWav::read(finals[i].chunk.systemAudioURL.toLocalFile());
            QVERIFY(current.valid);
            const double systemBreak = largestToneBreak(current.samples, step);
            QVERIFY2(systemBreak < 0.01, qPrintable(QStringLiteral("chunk %1: %2").arg(i).arg(systemBreak)));
            if (i == 0)
                continue;
            const auto previous = AudioWav::read(finals[i - 1].chunk.systemAudioURL.toLocalFile());
            // A previous chunk shorter than 2 s can only pass on what it has, so all of it is
            // compared.
            const qsizetype shared = std::min(overlap, qsizetype(previous.samples.size()));
            // The chunk must hold sound of its own beyond the overlap. This also keeps the reads
            // through after within bounds.
            QVERIFY(current.samples.size() > shared);
            const float* before = previous.samples.constData() + previous.samples.size() - shared;
            const float* after = current.samples.constData();
            double cross = 0;
            double energy = 0;
            for (qsizetype k = 0; k < shared; ++k) {
                cross += double(before[k]) * after[k];
                energy += double(before[k]) * before[k];
            }
            // The factor that fits best by least squares. If before is 0.1, 0.2 and after is 0.2,
            // 0.4, cross is 0.10 and energy 0.05, so the factor is 2 and nothing is left over. For
            // a silent overlap the energy is 0, and a factor of 1 avoids the division.
            const double factor = energy > 0 ? cross / energy : 1;
            double largest = 0;
            // The largest single difference is taken rather than an average, so one wrong sample
            // is enough to fail.
            for (qsizetype k = 0; k < shared; ++k)
                largest = std::max(largest, std::abs(after[k] - factor * before[k]));
            QVERIFY2(largest < 0.01, qPrintable(QStringLiteral("seam %1: %2").arg(i).arg(largest)));
        }
    }

    void mutedMicrophoneWritesSilenceAndPauseClosesTheChunk() {
        const QString tone = m_audio->tone(300, 4);
        ChunkLog log;
        // A chunk length of 30 s keeps the timer from closing a chunk while the 4 s tone plays, so
        // only the calls below close it.
        auto service = makeService(log, 30);
        QVERIFY(service->setupMicrophone());
        QVERIFY(service->startRecording());
        service->setMicrophoneMuted(true);
        QVERIFY(m_audio->playAndWait(tone, QStringLiteral("bq_mic_feed")));
        service->finalizeChunk(true);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(false), 1, 10000);
        // With no chunk open, a second call must do nothing. The count of 1 at the end depends on
        // that.
        service->finalizeChunk(true);
        const auto paused = log.finals().constFirst();
        QVERIFY(paused.chunk.isPartial);
        QVERIFY(paused.micComplete);
        const auto mic = AudioWav::read(paused.chunk.micAudioURL.toLocalFile());
        // Muting keeps the file growing with time. It must hold seconds of samples, and each must
        // be exactly zero, not just quiet.
        QVERIFY(mic.seconds() > 3);
        QCOMPARE(mic.rms(), 0.0);
        // Stopping with no chunk open hands nothing more over.
        QVERIFY(service->stopRecording());
        // Waits for work still in the thread pool, so that an unwanted extra chunk would be
        // counted before the check.
        QThreadPool::globalInstance()->waitForDone(30000);
        QCOMPARE(log.count(false), 1);
        // Nothing is recording any more, so a second stop returns no folder.
        QVERIFY(!service->stopRecording());
    }

    void foldersStayApartWithinOneSecond() {
        const QString documents = Paths::homeDocumentsDirectory();
        // A fixed moment gives both folders the same stamp, however long the test takes.
        const QDateTime moment(QDate(2025, 3, 4), QTime(5, 6, 7));
        const QString stamp = RecordingFolder::formatTimestamp(moment);
        // A slash would split the folder name into two path levels.
        QVERIFY(!stamp.contains(QLatin1Char('/')) && !stamp.contains(QLatin1Char(':')) &&
                !stamp.contains(QLatin1Char(',')));
        // The plain name is taken beforehand, so the first folder created must move on to " 2" and
        // the second to " 3".
        QVERIFY(QDir().mkpath(QDir(documents).filePath(QStringLiteral("Recording_") + stamp)));
        const auto first = RecordingFolder::create(documents, moment);
        const auto second = RecordingFolder::create(documents, moment);
        // The number is added to the folder's name only; the session's stamp stays the same for
        // both.
        QCOMPARE(first.sessionTimestamp, stamp);
        QCOMPARE(second.sessionTimestamp, stamp);
        QCOMPARE(QFileInfo(first.path).fileName(),
                 QStringLiteral("Recording_") + stamp + QStringLiteral(" 2"));
        QCOMPARE(QFileInfo(second.path).fileName(),
                 QStringLiteral("Recording_") + stamp + QStringLiteral(" 3"));

        // The folder is settled on construction, so two services made right after each other must
        // already differ without recording.
        RecordingService a(AudioSourceManager::shared(), m_queues);
        RecordingService b(AudioSourceManager::shared(), m_queues);
        QVERIFY(a.recordingFolderURL() != b.recordingFolderURL());
    }
};

QTEST_GUILESS_MAIN(tst_RecordingService)
#include "tst_RecordingService.moc"

/*
 * Appends ramps of samples to a MicrophoneChunkWriter, switches files in between and compares what
 * the finished wav files hold. Writing happens on the serial queue shared by the tests, so each of
 * them calls finish() and then drain() before it reads a file. The ramps start at different
 * offsets, which makes a sample in the wrong file or place visible. The other tests cover muting,
 * a queue that is held up and a file that cannot be made.
 */
#include "audio/MicrophoneChunkWriter.h"
#include "audio/RecordingError.h"
#include "platform/SerialQueue.h"
#include "support/AudioHarness.h"
#include "support/LoggedLines.h"

#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <mutex>
#include <vector>

namespace {

std::vector<float> ramp(size_t count, size_t offset = 0) {
    // Values run from -1.0 to 1.0 in steps of 0.001 and repeat after 2001 samples. The offset
    // moves the start: with 7 the first value is -0.993.
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = float(int((i + offset) % 2001) - 1000) / 1000.0f;
    return samples;
}

void appendInPieces(MicrophoneChunkWriter& writer, const std::vector<float>& samples, size_t piece) {
    // The last piece is shortened to what remains, and an empty vector makes no call to append().
    // The false means that the samples are not muted.
    for (size_t start = 0; start < samples.size(); start += piece)
        writer.append(samples.data() + start, std::min(piece, samples.size() - start), false);
}

// Waits until the writer queue has done everything asked of it so far.
void drain(MicrophoneChunkWriter& writer) {
    // The lambda may refer to this local because wait() holds the function back until the lambda
    // has run.
    std::promise<void> done;
    writer.afterQueuedWork([&done] { done.set_value(); });
    done.get_future().wait();
}

QVector<float> samplesOf(const QString& path) {
    const auto wav = AudioWav::read(path);
    // An unreadable file gives one sample of -2, outside the ramp's range, so it matches neither a
    // ramp nor an empty file.
    return wav.valid ? wav.samples : QVector<float>{-2.0f};
}

QVector<float> asVector(const std::vector<float>& samples) {
    return QVector<float>(samples.begin(), samples.end());
}

} // namespace

class tst_MicrophoneChunkWriter : public QObject {
    Q_OBJECT
    SerialQueue m_queue{"tst_MicrophoneChunkWriter"};

private slots:
    // Every sample lands, in order, in the file that was open when it was appended.
    void samplesLandInTheChunkTheyWereRecordedFor_data() {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("microphone fragments") << 1024 << 50000 << 40000;
        // Twenty pieces of 1000 and one of 500 go to the first file, so the switch comes after a
        // shortened piece.
        QTest::newRow("a switch inside a block") << 1000 << 20500 << 3000;
        QTest::newRow("exactly one block")
            << int(MicrophoneChunkWriter::blockFrames) << int(MicrophoneChunkWriter::blockFrames) << 1;
        QTest::newRow("nothing in the first") << 512 << 0 << 70000;
        // startNext() is called but nothing follows; the second file still has to be a valid one
        // without samples.
        QTest::newRow("nothing in the second") << 512 << 70000 << 0;
    }
    void samplesLandInTheChunkTheyWereRecordedFor() {
        QFETCH(int, piece);
        QFETCH(int, first);
        QFETCH(int, second);
        QTemporaryDir folder;
        const QString a = folder.filePath(QStringLiteral("mic_audio_0.wav"));
        const QString b = folder.filePath(QStringLiteral("mic_audio_1.wav"));
        MicrophoneChunkWriter writer(m_queue, 44100, {});
        QVERIFY(writer.openFirst(a));
        const auto before = ramp(size_t(first));
        // Offset 7 makes the second file start at -0.993 and not at -1.0, so samples swapped
        // between the files would not compare equal.
        const auto after = ramp(size_t(second), 7);
        appendInPieces(writer, before, size_t(piece));
        // No drain() before the switch: samples of the first file may still be waiting, and they
        // must not end up in the second.
        writer.startNext(b);
        appendInPieces(writer, after, size_t(piece));
        writer.finish();
        // Nothing is kept once the running file is finished.
        appendInPieces(writer, ramp(5000), size_t(piece));
        drain(writer);
        QCOMPARE(samplesOf(a), asVector(before));
        QCOMPARE(samplesOf(b), asVector(after));
        QCOMPARE(AudioWav::read(a).sampleRate, 44100u);
    }

    void silenceTakesThePlaceOfMutedSamples() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("mic_audio_0.wav"));
        MicrophoneChunkWriter writer(m_queue, 48000, {});
        QVERIFY(writer.openFirst(path));
        const auto loud = ramp(3000, 1);
        writer.append(loud.data(), 1000, false);
        // Muted samples are replaced, not left out, so the file keeps its 3000 samples and what
        // follows stays at its place in time.
        writer.append(loud.data() + 1000, 1000, true);
        writer.append(loud.data() + 2000, 1000, false);
        writer.finish();
        drain(writer);
        auto expected = loud;
        std::fill(expected.begin() + 1000, expected.begin() + 2000, 0.0f);
        QCOMPARE(samplesOf(path), asVector(expected));
    }

    // The sound server's thread only copies: a writer queue held up (a slow disk)
    // does not hold up append(), and nothing is lost meanwhile.
    void appendDoesNotWaitForTheWriter() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("mic_audio_0.wav"));
        MicrophoneChunkWriter writer(m_queue, 44100, {});
        QVERIFY(writer.openFirst(path));
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Blocks the queue until the promise is fulfilled, as a stalled write would.
        writer.afterQueuedWork([released] { released.wait(); });
        // Ten full blocks pile up behind the held queue, and the 123 samples left over make a part
        // block that finish() has to write.
        const auto samples = ramp(10 * MicrophoneChunkWriter::blockFrames + 123);
        appendInPieces(writer, samples, 1024);
        // Like append(), finish() must return while the queue is blocked. If either of them
        // waited, the next line would not be reached and the test would hang.
        writer.finish();
        release.set_value();
        drain(writer);
        QCOMPARE(samplesOf(path), asVector(samples));
    }

    void aFileThatCannotBeMadeIsReported() {
        QTemporaryDir folder;
        // The callback can run on the writer's queue while the test thread reads the list. Both
        // are declared before the writer that uses them, so they outlive it.
        std::mutex mutex;
        QStringList failures; // guarded by mutex
        MicrophoneChunkWriter writer(m_queue, 44100, [&](const Error& error) {
            std::lock_guard lock(mutex);
            failures << error.description;
        });
        QVERIFY(writer.openFirst(folder.filePath(QStringLiteral("mic_audio_0.wav"))));
        // openFirst() tells of a failure through its return value, so this writer needs no
        // callback; startNext() below reports through the callback.
        QVERIFY(!MicrophoneChunkWriter(m_queue, 44100, {})
                     .openFirst(folder.filePath(QStringLiteral("no/such.wav"))));
        LoggedLines log;
        writer.startNext(folder.filePath(QStringLiteral("missing/mic_audio_1.wav")));
        // These samples have no file to go to. They are dropped, and the many calls still lead to
        // one report, not one each.
        appendInPieces(writer, ramp(40000), 1024);
        drain(writer);
        {
            std::lock_guard lock(mutex);
            QCOMPARE(failures.size(), 1);
            // Said for the user; the file is named in the log.
            QCOMPARE(failures.first(), (RecordingError{RecordingError::Case::filesNotWritable, {}}.description()));
            QVERIFY(log.contains(QStringLiteral("mic_audio_1.wav")));
        }
        // The next file is made as usual, with only what came after it.
        const auto later = ramp(2000, 3);
        writer.startNext(folder.filePath(QStringLiteral("mic_audio_2.wav")));
        appendInPieces(writer, later, 1024);
        writer.finish();
        drain(writer);
        QCOMPARE(samplesOf(folder.filePath(QStringLiteral("mic_audio_2.wav"))), asVector(later));
        // The failed switch must not harm the file before it, which was closed in the usual way.
        QVERIFY(AudioWav::read(folder.filePath(QStringLiteral("mic_audio_0.wav"))).valid);
    }
};

QTEST_GUILESS_MAIN(tst_MicrophoneChunkWriter)
#include "tst_MicrophoneChunkWriter.moc"

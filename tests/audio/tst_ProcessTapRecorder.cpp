/*
 * Feeds hand-made buffers to a ProcessTapRecorder that is not started, so conversion, channel
 * choice, rate measurement and chunk taking can be checked without a live stream. useFormat() sets
 * the input format that the recorder is to expect, processBuffer() turns each buffer into mono
 * 16-bit samples in pendingBuffer, and the tests read that buffer or the wav image made from it.
 * Everything runs on the test's own thread, so the fields are read directly and not through a
 * queue.
 */
#include "audio/ProcessTapRecorder.h"
#include "platform/AudioBuffer.h"
#include "platform/AudioTimeStamp.h"
#include "platform/PulseAudioContext.h"

#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <class T> AudioBuffer bufferOf(const std::vector<T>& samples, uint32_t channels) {
    // Passes on the vector's own memory with its size in bytes, so the vector has to live as long
    // as the buffer is used. 256 floats give 1024 bytes.
    return {channels, uint32_t(samples.size() * sizeof(T)), samples.data()};
}

std::vector<int16_t> pendingSamples(const ProcessTapRecorder& recorder) {
    // Two bytes make one sample, stored low byte first whatever the machine's own order.
    std::vector<int16_t> samples(size_t(recorder.pendingBuffer.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<int16_t>(recorder.pendingBuffer.constData() + 2 * i);
    return samples;
}

void useFormat(ProcessTapRecorder& recorder, uint32_t channels, uint32_t bytesPerSample, bool isFloat) {
    // The fields have to agree with each other: 2 channels of 4 bytes give 8 bytes per frame and
    // 32 bits per channel.
    recorder.tapChannelCount = channels;
    recorder.inputBytesPerFrame = channels * bytesPerSample;
    recorder.inputBitsPerChannel = bytesPerSample * 8;
    recorder.inputIsFloat = isFloat;
}

quint32 headerRate(const QByteArray& wav) {
    // In a wav file with the usual 44-byte header the sample rate is at byte 24.
    return qFromLittleEndian<quint32>(wav.constData() + 24);
}

} // namespace

class tst_ProcessTapRecorder : public QObject {
    Q_OBJECT
private slots:
    void convertsFramesToMono16_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bytesPerSample");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<int>("expected");
        // These helpers return a copy of the bytes, since the vector they are given is gone once
        // they return.
        auto floats = [](std::vector<float> v) {
            return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * 4));
        };
        auto shorts = [](std::vector<int16_t> v) {
            return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * 2));
        };
        auto ints = [](std::vector<int32_t> v) {
            return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * 4));
        };
        QTest::newRow("float full scale") << floats({1.0f, 1.0f}) << 2 << 4 << true << 32767;
        // The scale is 32767 on both sides, so -1.0 gives -32767 and not -32768.
        QTest::newRow("float negative full scale") << floats({-1.0f, -1.0f}) << 2 << 4 << true << -32767;
        // The mean is 0.25, and 0.25 * 32767 = 8191.75 loses its fraction.
        QTest::newRow("float mean truncated") << floats({0.5f, 0.0f}) << 2 << 4 << true << 8191;
        QTest::newRow("float NaN") << floats({NAN}) << 1 << 4 << true << 32767;
        // The sum -3 divided by 2 is -1.5, which becomes -1 and not -2.
        QTest::newRow("int16 mean toward zero") << shorts({-3, 0}) << 2 << 2 << false << -1;
        // The sum 65534 does not fit in 16 bits, so the mean has to be formed in a wider type.
        QTest::newRow("int16 full scale") << shorts({32767, 32767}) << 2 << 2 << false << 32767;
        // The upper 16 bits are kept: 5 * 65536 + 7 gives 5, and the 7 is lost.
        QTest::newRow("int32 upper half") << ints({5 * 65536 + 7}) << 1 << 4 << false << 5;
        // Taking the upper half keeps the sign and gives -1, where a division by 65536 would give
        // 0.
        QTest::newRow("int32 minus one") << ints({-1}) << 1 << 4 << false << -1;
    }
    void convertsFramesToMono16() {
        QFETCH(QByteArray, frame);
        QFETCH(int, channels);
        QFETCH(int, bytesPerSample);
        QFETCH(bool, isFloat);
        QFETCH(int, expected);
        ProcessTapRecorder recorder(AudioProcess::allSystemAudio(), PulseAudioContext::shared());
        useFormat(recorder, uint32_t(channels), uint32_t(bytesPerSample), isFloat);
        recorder.processBuffer({}, {uint32_t(channels), uint32_t(frame.size()), frame.constData()});
        QCOMPARE(pendingSamples(recorder), std::vector<int16_t>{int16_t(expected)});
    }

    void dropsBuffersItCannotRead() {
        ProcessTapRecorder recorder(AudioProcess::allSystemAudio(), PulseAudioContext::shared());
        useFormat(recorder, 2, 4, true);
        // 10 bytes are one frame of 8 and a part of the next, so the whole buffer is refused.
        const std::vector<char> partial(10, 0);
        recorder.processBuffer({}, {2, 10, partial.data()});
        QVERIFY(recorder.hasLoggedPackingMismatch);
        useFormat(recorder, 1, 3, false);
        // 6 bytes are two whole frames of 3, so this buffer passes the size check and is refused
        // for its sample width.
        const std::vector<char> threeByte(6, 1);
        recorder.processBuffer({}, {1, 6, threeByte.data()});
        QVERIFY(recorder.hasLoggedUnsupportedInputFormat);
        QVERIFY(recorder.pendingBuffer.isEmpty());
    }

    void picksTheLivelyChannelFromTheFourthBuffer() {
        ProcessTapRecorder recorder(AudioProcess::allSystemAudio(), PulseAudioContext::shared());
        useFormat(recorder, 2, 4, true);
        // Four channels where two were announced: channel 2 carries a tone, the rest are still.
        std::vector<float> frames(4 * 64, 0.0f);
        // The samples are interleaved, so channel 2 of frame i is at i * 4 + 2.
        for (int i = 0; i < 64; ++i)
            frames[size_t(i * 4 + 2)] = 0.5f * float(std::sin(i * 0.7));
        for (int buffer = 0; buffer < 4; ++buffer)
            recorder.processBuffer({}, bufferOf(frames, 4));
        QVERIFY(recorder.hasLoggedChannelCountMismatch);
        QCOMPARE(recorder.preferredChannelIndex, std::optional<int>(2));
        const auto samples = pendingSamples(recorder);
        // Frame 1 is looked at because the tone is 0 in frame 0 on every channel. Each buffer adds
        // 64 samples, so the fourth one starts at 3 * 64.
        QCOMPARE(samples[1], int16_t(0));           // first buffers come from channel 0
        QVERIFY(samples[3 * 64 + 1] != int16_t(0)); // the fourth from channel 2
    }

    void measuresTheRealRate() {
        ProcessTapRecorder recorder(AudioProcess::allSystemAudio(), PulseAudioContext::shared());
        useFormat(recorder, 1, 4, true);
        const std::vector<float> frames(441, 0.25f);
        for (int i = 0; i < 3; ++i) {
            // Each buffer comes 10,000,000 ns after the one before and holds 441 frames: 441 /
            // 0.01 s = 44100 Hz.
            AudioTimeStamp now{441.0 * i, uint64_t(i) * 10'000'000,
                               AudioTimeStamp::sampleTimeValid | AudioTimeStamp::hostTimeValid};
            recorder.processBuffer(now, bufferOf(frames, 1));
        }
        QCOMPARE(recorder.runtimeTapSampleRate, 44100.0);
        QCOMPARE(recorder.tapSampleRate.load(), 44100.0);
        // The header has to carry the measured rate, or the chunk would play at the wrong speed.
        QCOMPARE(headerRate(*recorder.takeChunkData()), 44100u);
    }

    void snapsToCommonRates_data() {
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("expected");
        // 45000 is 900 away from 44100 and is pulled to it; 60000 is 12000 away from 48000 and
        // stays as measured.
        QTest::newRow("near 44100") << 45000.0 << 44100.0;
        QTest::newRow("far from all") << 60000.0 << 60000.0;
        QTest::newRow("not a candidate") << 96000.0 << 96000.0;
        QTest::newRow("exact") << 16000.0 << 16000.0;
    }
    void snapsToCommonRates() {
        QFETCH(double, measured);
        QFETCH(double, expected);
        QCOMPARE(ProcessTapRecorder::snapSampleRate(measured), expected);
    }

    void takeKeepsTheOverlap_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("pendingAfter");
        // 5 s at 48000 Hz are 480000 bytes. The last 192000 stay behind, which is 96000 samples or
        // 2 s, so that the next chunk overlaps this one.
        QTest::newRow("five seconds") << 5.0 << 192000;
        // 1.5 s are 144000 bytes, less than the 2 s of overlap, so all of them stay.
        QTest::newRow("shorter than the overlap") << 1.5 << 144000;
    }
    void takeKeepsTheOverlap() {
        QFETCH(double, seconds);
        QFETCH(int, pendingAfter);
        ProcessTapRecorder recorder(AudioProcess::allSystemAudio(), PulseAudioContext::shared());
        recorder.runtimeTapSampleRate = 48000;
        // With nothing pending there is no chunk, not one made of a header alone.
        QVERIFY(!recorder.takeChunkData());
        QVERIFY(!recorder.peekChunkData());
        recorder.pendingBuffer = QByteArray(qsizetype(seconds * 48000) * 2, '\x01');
        // Peeking twice gives the same image, so it takes nothing out of the buffer.
        QCOMPARE(*recorder.peekChunkData(), *recorder.peekChunkData());
        const auto image = recorder.takeChunkData();
        // The image holds all the pending samples after its 44-byte header, 480044 bytes for 5 s;
        // the overlap is kept in addition and not held back from it.
        QCOMPARE(image->size(), 44 + qsizetype(seconds * 48000) * 2);
        QCOMPARE(recorder.pendingBuffer.size(), pendingAfter);
    }
};

QTEST_GUILESS_MAIN(tst_ProcessTapRecorder)
#include "tst_ProcessTapRecorder.moc"

/*
 * Checks the WAV helpers byte by byte: the 44-byte header, peak normalization and the level meter.
 * Samples are turned into little-endian bytes by one helper, and header fields are read back by
 * two others, so the expectations hold on any host. The normalization test also ties the helpers
 * together, since the normalized WAV must equal a plain WAV made from the expected samples.
 */
#include "audio/WAVHelpers.h"

#include <QTest>
#include <QtEndian>

#include <vector>

namespace {

QByteArray pcm(const std::vector<int16_t>& samples) {
    // Two bytes per sample, low byte first: {1, 2, 3} becomes 01 00 02 00 03 00. The buffer starts
    // uninitialized because the loop fills all of it.
    QByteArray bytes(qsizetype(samples.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian(samples[i], bytes.data() + 2 * i);
    return bytes;
}

quint32 u32(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}
quint16 u16(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

} // namespace

class tst_WAVHelpers : public QObject {
    Q_OBJECT
private slots:
    void headerLayout_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<double>("rate");
        QTest::addColumn<quint32>("expectedRate");
        QTest::addColumn<quint32>("expectedByteRate");
        QTest::newRow("empty at 48000") << QByteArray() << 48000.0 << 48000u << 96000u;
        // The rate is cut to 44100 before the byte rate is worked out: 44100 * 2 = 88200, whereas
        // 44100.9 * 2 would give 88201.
        QTest::newRow("fractional rate truncated") << pcm({1, 2, 3}) << 44100.9 << 44100u << 88200u;
        // No pad byte is added for an odd length: three bytes give a 47-byte file, a RIFF size of
        // 39 and a data size of 3.
        QTest::newRow("odd payload kept") << QByteArray("abc", 3) << 16000.0 << 16000u << 32000u;
    }
    void headerLayout() {
        QFETCH(QByteArray, data);
        QFETCH(double, rate);
        QFETCH(quint32, expectedRate);
        QFETCH(quint32, expectedByteRate);
        const QByteArray wav = makeWAVData(data, 1, 16, rate);
        QCOMPARE(wav.size(), 44 + data.size());
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out the first 8 bytes, so it is 44 - 8 = 36 plus the data.
        QCOMPARE(u32(wav, 4), quint32(36 + data.size()));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u32(wav, 16), 16u);
        QCOMPARE(u16(wav, 20), quint16(1));
        QCOMPARE(u16(wav, 22), quint16(1));
        QCOMPARE(u32(wav, 24), expectedRate);
        QCOMPARE(u32(wav, 28), expectedByteRate);
        QCOMPARE(u16(wav, 32), quint16(2));
        QCOMPARE(u16(wav, 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(wav, 40), quint32(data.size()));
        QCOMPARE(wav.mid(44), data);
    }

    void normalization_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // The target peak is 0.9 * 32767 = 29490.3, so 10000 is scaled by about 2.949 and the
        // fraction is cut off toward zero on both sides.
        QTest::newRow("quiet raised, truncated") << pcm({10000, -10000, 0}) << pcm({29490, -29490, 0});
        QTest::newRow("near target untouched") << pcm({27000, -5}) << pcm({27000, -5});
        QTest::newRow("full scale untouched") << pcm({32767, 0}) << pcm({32767, 0});
        // The magnitude of -32768 does not fit in 16 signed bits, so taking it carelessly would
        // overflow.
        QTest::newRow("minimum counts as full scale") << pcm({-32768, 0, 0}) << pcm({-32768, 0, 0});
        QTest::newRow("silence untouched") << pcm({0, 0, 0}) << pcm({0, 0, 0});
        QTest::newRow("single byte untouched") << QByteArray(1, '\x05') << QByteArray(1, '\x05');
        // Scaling works on whole samples, so the stray byte is lost; in the single-byte row
        // nothing is scaled and the byte stays.
        QTest::newRow("odd trailing byte dropped when scaled")
            << pcm({100}) + QByteArray(1, '\x07') << pcm({29490});
    }
    void normalization() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(normalizePCM16(input, 0.9f), expected);
        QCOMPARE(makeNormalizedWAVData(input, 0.9f, 1, 44100), makeWAVData(expected, 1, 16, 44100));
    }

    void level_data() {
        QTest::addColumn<int>("sample");
        QTest::addColumn<float>("expected");
        QTest::newRow("full scale") << 32767 << 1.0f;
        // 328 / 32767 is about -40 dB, and on a scale from -60 dB to 0 dB that is 20 / 60, roughly
        // 0.333. A sample of 32 lies near -60.2 dB and is clamped to 0.
        QTest::newRow("about -40 dB") << 328 << 0.3334f;
        QTest::newRow("below -60 dB") << 32 << 0.0f;
        QTest::newRow("silence") << 0 << 0.0f;
    }
    void level() {
        QFETCH(int, sample);
        QFETCH(float, expected);
        const std::vector<int16_t> samples(480, int16_t(sample));
        QVERIFY(qAbs(pcm16Level(samples.data(), samples.size()) - expected) < 0.001f);
        // A count of zero must give silence, not a division by zero.
        QCOMPARE(pcm16Level(samples.data(), 0), 0.0f);
    }
};

QTEST_GUILESS_MAIN(tst_WAVHelpers)
#include "tst_WAVHelpers.moc"

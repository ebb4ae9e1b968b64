#include "audio/AudioFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <vector>

class tst_AudioFile : public QObject {
    Q_OBJECT
private slots:
    // Samples are held back in blocks; whatever the pieces, the closed file holds
    // every sample in order.
    void closedFileHoldsEverySample_data() {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("total");
        QTest::newRow("one frame at a time") << 1 << 3000;
        QTest::newRow("microphone fragments") << 1024 << 40000;
        QTest::newRow("exactly one block") << int(AudioFile::bufferFrames) << int(AudioFile::bufferFrames);
        QTest::newRow("one past a block") << int(AudioFile::bufferFrames) + 1 << 50000;
        QTest::newRow("larger than a block") << 50000 << 120000;
        QTest::newRow("nothing written") << 1 << 0;
    }
    void closedFileHoldsEverySample() {
        QFETCH(int, piece);
        QFETCH(int, total);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("mic_audio_0.wav"));
        std::vector<float> samples(static_cast<size_t>(total));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(int(i % 2001) - 1000) / 1000.0f;

        auto opened = AudioFile::openForWriting(path, 44100);
        QVERIFY(opened);
        auto file = std::move(opened.value());
        for (int start = 0; start < total; start += piece)
            QVERIFY(file->write(samples.data() + start, size_t(std::min(piece, total - start))));
        file->close();

        SF_INFO info{};
        SNDFILE* reader = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
        QVERIFY(reader);
        QCOMPARE(info.samplerate, 44100);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        QCOMPARE(info.frames, sf_count_t(total));
        std::vector<float> read(size_t(total) + 1);
        QCOMPARE(sf_readf_float(reader, read.data(), sf_count_t(read.size())), sf_count_t(total));
        sf_close(reader);
        read.resize(size_t(total));
        QVERIFY(read == samples);
    }
};

QTEST_GUILESS_MAIN(tst_AudioFile)
#include "tst_AudioFile.moc"

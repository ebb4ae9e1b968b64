/*
 * Writes known samples through AudioFile and reads them back with libsndfile, then checks what a
 * caller is told when a file cannot be opened. The writing test opens, writes in pieces, closes
 * and only then reads, with its rows setting the piece size and the total. The failure tests look
 * at the returned error rather than at the samples. Each test works in a temporary folder of its
 * own, so they share no state.
 */
#include "audio/AudioFile.h"
#include "audio/RecordingError.h"
#include "support/LoggedLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>
#include <sys/mount.h>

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
        // Pieces one frame longer than a block move the block boundary to a new place within each
        // piece.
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
        // The values climb from -1.0 to 1.0 in steps of 0.001 and repeat after 2001 samples, so a
        // lost, doubled or swapped piece shows up in the comparison.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(int(i % 2001) - 1000) / 1000.0f;

        auto opened = AudioFile::openForWriting(path, 44100);
        QVERIFY(opened);
        auto file = std::move(opened.value());
        // The last piece is cut to what remains: 40000 samples in pieces of 1024 end with one of
        // 64. A total of 0 makes no write at all.
        for (int start = 0; start < total; start += piece)
            QVERIFY(file->write(samples.data() + start, size_t(std::min(piece, total - start))));
        file->close();

        // libsndfile wants the format field to be zero when a file is opened for reading.
        SF_INFO info{};
        SNDFILE* reader = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
        QVERIFY(reader);
        QCOMPARE(info.samplerate, 44100);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        QCOMPARE(info.frames, sf_count_t(total));
        // Room for one frame more than expected: a file that is too long would return total + 1
        // here. It also keeps the buffer non-empty when total is 0.
        std::vector<float> read(size_t(total) + 1);
        QCOMPARE(sf_readf_float(reader, read.data(), sf_count_t(read.size())), sf_count_t(total));
        sf_close(reader);
        read.resize(size_t(total));
        // Exact equality holds because the file stores 32-bit floats, so nothing is rounded on the
        // way.
        QVERIFY(read == samples);
    }

    // On a disk with no room left the failure says so in the user's words,
    // without the file's path or the system's own text, and leaves no empty file.
    void aFullDiskIsToldAsSuch() {
        QTemporaryDir folder;
        const QByteArray mountPoint = QFile::encodeName(folder.path());
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("A full filesystem needs mounting rights (root).");
        QFile filler(folder.filePath(QStringLiteral("filler")));
        // Unbuffered, so a full disk shows in the result of write() itself and not at a later
        // flush.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        // Ends at the first short or failed write, when less than one 4096-byte block is left.
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        const QString path = folder.filePath(QStringLiteral("mic_audio_1.wav"));

        const auto opened = AudioFile::openForWriting(path, 48000);
        // Asked before unmounting, since afterwards the path leads to the folder underneath the
        // mount.
        const bool leftAFile = QFile::exists(path);
        // A failing QVERIFY returns at once, so the mount is taken down before the first check.
        // MNT_DETACH lets go of it even if something still holds it open.
        const bool unmounted = ::umount2(mountPoint.constData(), MNT_DETACH) == 0;
        QVERIFY(!opened);
        QVERIFY2(RecordingError::meansDiskFull(opened.error()), qPrintable(opened.error().description));
        QCOMPARE(opened.error().description,
                 QStringLiteral("The disk is full, so nothing can be recorded. Free some disk space, then try again."));
        QVERIFY(unmounted);
        QVERIFY(!leftAFile);
    }

    // Any other failure is told in plain words too; the file and the sound
    // file library's reason are for the log.
    void anotherFailureIsToldInPlainWords() {
        QTemporaryDir folder;
        // The folder "missing" is not created, so opening fails although the disk has room.
        const QString path = folder.filePath(QStringLiteral("missing/mic_audio_0.wav"));
        LoggedLines log;
        const auto opened = AudioFile::openForWriting(path, 48000);
        QVERIFY(!opened);
        QVERIFY(!RecordingError::meansDiskFull(opened.error()));
        QCOMPARE(opened.error(), Error(RecordingError{RecordingError::Case::filesNotWritable, {}}));
        QVERIFY2(!opened.error().description.contains(folder.path()), qPrintable(opened.error().description));
        QVERIFY2(log.contains(path), log.lines().join('\n').constData());
    }
};

QTEST_GUILESS_MAIN(tst_AudioFile)
#include "tst_AudioFile.moc"

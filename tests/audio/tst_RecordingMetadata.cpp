/*
 * Checks the names given to a recording's chunk files and the JSON metadata file that lists them,
 * without recording any sound. The naming tests compare built URLs and then feed names back
 * through the index parser, so building and parsing are held to the same format. The metadata
 * tests fill in a RecordingMetadata, write it to a temporary folder and parse the file again from
 * disk. Rewriting, a full disk and a missing folder are covered too, since a later write goes over
 * the file of an earlier one.
 */
#include "audio/DefaultBrowserFinder.h"
#include "audio/RecordingChunkFiles.h"
#include "audio/RecordingMetadata.h"

#include "platform/PulseAudioContext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

// A recording's file names and the metadata file that lists them.
class tst_RecordingMetadata : public QObject {
    Q_OBJECT
private:
    // A file that can't be opened or parsed gives an empty object. Its missing values then read as
    // 0 or an empty string, so the caller's comparison fails instead of the helper.
    static QJsonObject read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

private slots:
    void chunkFilesAreNumberedInTheFolder() {
        const RecordingChunkFiles files("/home/me/Documents/Recording_1");
        QCOMPARE(files.systemAudio(0), QUrl::fromLocalFile("/home/me/Documents/Recording_1/system_audio_0.wav"));
        QCOMPARE(files.micAudio(12), QUrl::fromLocalFile("/home/me/Documents/Recording_1/mic_audio_12.wav"));
        // The two numbers keep their argument order in the name: 3 comes first, then
        // 1765600000123.
        QCOMPARE(RecordingChunkFiles::eagerSystemAudio("/tmp/bq", 3, 1765600000123),
                 QUrl::fromLocalFile("/tmp/bq/eager_system_3_1765600000123.wav"));
        QCOMPARE(RecordingChunkFiles::eagerMicPlaceholder("/tmp/bq"),
                 QUrl::fromLocalFile("/tmp/bq/eager_mic_placeholder.wav"));
    }

    // The ledger finds a chunk's number again from its system-audio file's name.
    void systemAudioIndexReadsOnlyASystemAudioName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<qint64>>("index");
        QTest::newRow("first") << RecordingChunkFiles::systemAudioName(0) << std::optional<qint64>(0);
        // This number doesn't fit in 32 bits, so parsing through an int would fail here.
        QTest::newRow("large") << RecordingChunkFiles::systemAudioName(1234567890123)
                               << std::optional<qint64>(1234567890123);
        QTest::newRow("microphone") << RecordingChunkFiles::micAudioName(3) << std::optional<qint64>();
        QTest::newRow("no number") << "system_audio_.wav" << std::optional<qint64>();
        QTest::newRow("negative") << "system_audio_-1.wav" << std::optional<qint64>();
        QTest::newRow("letters after the number") << "system_audio_1x.wav" << std::optional<qint64>();
        // The suffix is matched by case, so an upper-case one is not a chunk's name.
        QTest::newRow("other suffix") << "system_audio_1.WAV" << std::optional<qint64>();
        // Twenty nines exceed the largest qint64, about 9.2e18. The result must be empty, not a
        // wrapped or clamped number.
        QTest::newRow("too large") << "system_audio_99999999999999999999.wav" << std::optional<qint64>();
        QTest::newRow("eager snapshot") << "eager_system_3_1765600000123.wav" << std::optional<qint64>();
    }
    void systemAudioIndexReadsOnlyASystemAudioName() {
        QFETCH(QString, name);
        QFETCH(std::optional<qint64>, index);
        QCOMPARE(RecordingChunkFiles::systemAudioIndex(name), index);
    }

    void selectedApplicationIsDescribedWithoutALookup_data() {
        QTest::addColumn<std::optional<QString>>("bundle");
        QTest::addColumn<QString>("bundleID");
        QTest::newRow("with a bundle") << std::optional<QString>("org.example.Meet") << "org.example.Meet";
        QTest::newRow("without") << std::optional<QString>() << "N/A";
    }
    void selectedApplicationIsDescribedWithoutALookup() {
        QFETCH(std::optional<QString>, bundle);
        QFETCH(QString, bundleID);
        AudioSource source;
        source.id = "4242";
        source.name = "Meet";
        source.bundleIdentifier = bundle;
        // No server: a lookup would fail, and the description must not need one.
        PulseAudioContext unreachable(QStringLiteral("tst_RecordingMetadata"), std::chrono::milliseconds(1));
        const auto description = RecordingMetadata::describeAudioSource(source, DefaultBrowserFinder(unreachable));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(description, (QMap<QString, QString>{
                                  {"type", "process"}, {"id", "4242"}, {"name", "Meet"}, {"bundleID", bundleID}}));
    }

    void metadataListsEveryChunkAndTheSource() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The 2 is the last chunk's index, not a count, so three chunks are expected below. The
        // final number is in milliseconds.
        const RecordingMetadata metadata{"Dec 13, 2026 at 7-01-02 AM", folder.path(), 2, 10.0, 1765609262500};
        const QMap<QString, QString> source{
            {"type", "default_browser"}, {"id", "default_browser"}, {"name", "Firefox"}, {"bundleID", "N/A"}};
        QVERIFY(metadata.write(source));
        const QJsonObject written = read(QDir(folder.path()).filePath("recording_metadata.json"));
        QCOMPARE(written.value("sessionTimestamp").toString(), metadata.sessionTimestamp);
        QCOMPARE(written.value("totalChunks").toInt(), 3);
        QCOMPARE(written.value("recordingPath").toString(), folder.path());
        QCOMPARE(written.value("isDirectory").toBool(), true);
        // Milliseconds become seconds with the fraction kept: 1765609262500 gives 1765609262.5.
        QCOMPARE(written.value("recordingDate").toDouble(), 1765609262.5);
        QCOMPARE(written.value("chunkDurationSeconds").toDouble(), 10.0);
        const QJsonArray chunks = written.value("chunks").toArray();
        QCOMPARE(chunks.size(), 3);
        for (int i = 0; i < chunks.size(); ++i)
            QCOMPARE(chunks[i].toObject(), (QJsonObject{{"index", i},
                                                        {"systemAudio", QStringLiteral("system_audio_%1.wav").arg(i)},
                                                        {"micAudio", QStringLiteral("mic_audio_%1.wav").arg(i)}}));
        QCOMPARE(written.value("audioSource").toObject(),
                 (QJsonObject{{"type", "default_browser"}, {"id", "default_browser"}, {"name", "Firefox"},
                              {"bundleID", "N/A"}}));
    }

    // The first write lists 41 chunks and a long name, the second one chunk and a short name. If
    // the end of the longer text stayed behind, the file would no longer parse and totalChunks
    // would read as 0 instead of 1.
    void metadataRewrittenAtALaterStopKeepsNoOldText() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        RecordingMetadata metadata{"stamp", folder.path(), 40, 10.0, 0};
        QVERIFY(metadata.write({{"name", "A much longer application name than the next one"}}));
        metadata.lastChunkIndex = 0;
        QVERIFY(metadata.write({{"name", "B"}}));
        const QJsonObject written = read(QDir(folder.path()).filePath("recording_metadata.json"));
        QCOMPARE(written.value("totalChunks").toInt(), 1);
        QCOMPARE(written.value("audioSource").toObject().value("name").toString(), QStringLiteral("B"));
    }

    // A filesystem of its own, filled once the first stop's file is in it.
    void aWriteOnAFullDiskKeepsTheEarlierFileWhole() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (::mount("tmpfs", folder.path().toUtf8().constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("A full filesystem needs mounting rights (root).");
        // Declared after the folder, so it runs first on the way out, also when a check returns
        // early. The temporary directory can only be removed once nothing is mounted on it.
        const auto unmount = qScopeGuard([&] { ::umount(folder.path().toUtf8().constData()); });
        RecordingMetadata metadata{"stamp", folder.path(), 1, 10.0, 0};
        QVERIFY(metadata.write({{"name", "Meet"}}));
        QFile filler(QDir(folder.path()).filePath("filler"));
        // Without a buffer, a write that finds no room fails at once instead of appearing to
        // succeed in memory.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'x');
        // Ends at the first short or failed write, when less than a whole block of 1024 bytes
        // fits.
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        // A list of 201 chunks needs far more room than the earlier list of two.
        metadata.lastChunkIndex = 200;
        QVERIFY(!metadata.write({{"name", "Meet"}}));
        // The first write's last index of 1 gives 2. A truncated file would read as 0 here, and a
        // replaced one as 201.
        QCOMPARE(read(QDir(folder.path()).filePath("recording_metadata.json")).value("totalChunks").toInt(), 2);
    }

    void unwritableFolderIsReported() {
        // The parent folder doesn't exist either, so the write has to return false rather than
        // pass over the failure.
        const RecordingMetadata metadata{"stamp", "/nonexistent/recording", 0, 10.0, 0};
        QVERIFY(!metadata.write({}));
    }
};

QTEST_GUILESS_MAIN(tst_RecordingMetadata)
#include "tst_RecordingMetadata.moc"

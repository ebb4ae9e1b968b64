/*
 * Takes the library of local models through refreshing, marking, downloading, failing and being
 * destroyed, with fake recognizers in place of real downloads. A Bed joins a LocalModelLibrary to
 * a temporary folder, a defaults file and the fakes, and spies on the signals that end a download.
 * Tests start a download, fetch the request the library made from the fake, and call its progress
 * or completion themselves. The outcome is read from the library's sets, the spies and the saved
 * defaults.
 */
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/FakeSpeechRecognizers.h"
#include "transcription/LocalModelLibrary.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Lets the Error carried by downloadFailed be read back from the spy's QVariant with
// value<Error>().
Q_DECLARE_METATYPE(Error)

// The set of local models and their downloads, with downloads the test drives.
class tst_LocalModelLibrary : public QObject {
    Q_OBJECT
private:
    // The order of the members matters: the defaults file lies in folder, the library is built
    // from defaults and recognizers, and the spies need the library. Destruction runs the other
    // way round.
    struct Bed {
        QTemporaryDir folder;
        FakeSpeechRecognizers recognizers;
        UserDefaults defaults{SettingsFileWriter::shared(), folder.filePath("defaults.json")};
        LocalModelLibrary library{defaults, recognizers};
        QSignalSpy finished{&library, &LocalModelLibrary::downloadFinished};
        QSignalSpy failed{&library, &LocalModelLibrary::downloadFailed};

        Bed() {
            recognizers.modelFolder = folder.filePath("models");
            // A download stays open until the test answers it through the recorded request.
            recognizers.whisperDownloads.setFallback(FakeAnswer::never());
            // Cut to milliseconds so that a stalled download is given up within the time a QTRY
            // check waits.
            library.watchdogTiming = {20ms, 150ms, 10ms};
        }
        QString modelPath(const QString& id) const { return QDir(recognizers.modelFolder).filePath(id); }
        // Reads through a second UserDefaults on the same path, so it shows what was saved and not
        // what the library holds in memory. A missing key gives an empty list, and sorting gives
        // the set's members a fixed order to compare.
        QStringList stored() const {
            auto list = UserDefaults(SettingsFileWriter::shared(), folder.filePath("defaults.json"))
                            .stringList(QStringLiteral("downloadedWhisperKitModels"))
                            .value_or(QStringList());
            list.sort();
            return list;
        }
    };

private slots:
    void refreshKeepsWhatIsOnDiskAndTheLoadedModel() {
        Bed bed;
        bed.defaults.set(QStringLiteral("downloadedWhisperKitModels"),
                         QJsonArray{QStringLiteral("whisper-huge")});
        bed.library.load();
        QCOMPARE(bed.library.downloadedModels(), QSet<QString>{QStringLiteral("whisper-huge")});
        QVERIFY(FakeSpeechRecognizers::makeModel(bed.modelPath("openai_whisper-small")));
        int changes = 0;
        auto subscription = bed.library.subscribeWillChange([&changes] { ++changes; });

        // whisper-huge has no folder and drops out, the folder openai_whisper-small is listed as
        // whisper-small.en, and whisper-base has no folder either but stays because it is passed
        // as the loaded model. The second refresh passes nullopt, so whisper-base goes too.
        bed.library.refresh(QStringLiteral("whisper-base"));
        QCOMPARE(bed.stored(), QStringList({"whisper-base", "whisper-small.en"}));
        QCOMPARE(bed.library.downloadedModels().values().size(), 2);
        QVERIFY(changes > 0);
        bed.library.refresh(std::nullopt);
        QCOMPARE(bed.stored(), QStringList({"whisper-small.en"}));
    }

    void markedModelIsNotStored() {
        Bed bed;
        bed.library.markDownloaded(QStringLiteral("whisper-tiny"));
        QVERIFY(bed.library.downloadedModels().contains(QStringLiteral("whisper-tiny")));
        // Marking changes the set in memory alone; a mark reaches the defaults file when save() is
        // called.
        QVERIFY(bed.stored().isEmpty());
        bed.library.save();
        QCOMPARE(bed.stored(), QStringList({"whisper-tiny"}));
    }

    // The model shows 1.0 while the finish delay runs; then it is in the stored
    // set, no longer downloading, and the end is announced once.
    void finishedDownload_data() {
        QTest::addColumn<bool>("placedElsewhere");
        QTest::newRow("in the model folder") << false;
        QTest::newRow("placed elsewhere") << true;
    }
    void finishedDownload() {
        QFETCH(bool, placedElsewhere);
        Bed bed;
        const QString id = QStringLiteral("whisper-base");
        bed.library.download(id);
        QCOMPARE(bed.library.currentlyDownloadingModels(), QSet<QString>{id});
        // The fallback of -1 tells a model that has no entry from one that stands at 0.
        QCOMPARE(bed.library.modelDownloadProgress().value(id, -1.0f), 0.0f);
        // The folder handed to completion is either the model's final place already or one outside
        // the model folder, from which the library has to bring it in.
        const QString folder = placedElsewhere ? bed.folder.filePath("download/" + id) : bed.modelPath(id);
        QVERIFY(FakeSpeechRecognizers::makeModel(folder, "new"));
        const auto request = bed.recognizers.whisperDownloadRequests().value(0);
        request.progress(0.5);
        QTRY_COMPARE(bed.library.modelDownloadProgress().value(id), 0.5f);
        request.completion(folder);

        QTRY_COMPARE(bed.library.modelDownloadProgress().value(id), 1.0f);
        // This check and the next have to run within the finish delay, while progress reads 1.0
        // but the model has not yet joined the set.
        QVERIFY(bed.finished.isEmpty());
        QVERIFY(!bed.library.downloadedModels().contains(id));
        QTRY_COMPARE(bed.finished.size(), 1);
        QCOMPARE(bed.finished.first().first().toString(), id);
        QVERIFY(bed.library.downloadedModels().contains(id));
        QCOMPARE(bed.stored(), QStringList({id}));
        QVERIFY(bed.library.currentlyDownloadingModels().isEmpty());
        QVERIFY(bed.library.modelDownloadProgress().isEmpty());
        QVERIFY(QFileInfo::exists(bed.modelPath(id) + "/AudioEncoder.mlmodelc/weights.bin"));
        // A model placed elsewhere is moved, not copied, so its first folder must be gone. One
        // downloaded in place must still be there.
        QCOMPARE(QFileInfo::exists(folder), !placedElsewhere);
        QVERIFY(bed.failed.isEmpty());
    }

    void failedDownload_data() {
        QTest::addColumn<bool>("stalls");
        QTest::addColumn<QString>("description");
        QTest::newRow("download fails") << false << "offline";
        QTest::newRow("progress stalls") << true << "Download stalled. Please try again.";
    }
    void failedDownload() {
        QFETCH(bool, stalls);
        QFETCH(QString, description);
        Bed bed;
        const QString id = QStringLiteral("whisper-tiny");
        bed.library.download(id);
        const auto request = bed.recognizers.whisperDownloadRequests().value(0);
        // A stall is one progress report followed by silence, which the watchdog ends; the other
        // row fails through the downloader's own error. Both must leave the same clean-up behind.
        if (stalls)
            request.progress(0.42);
        else
            request.completion(Error{QStringLiteral("Hub"), 7, QStringLiteral("offline")});

        QTRY_COMPARE(bed.failed.size(), 1);
        QCOMPARE(bed.failed.first().at(0).toString(), id);
        QCOMPARE(bed.failed.first().at(1).value<Error>().description, description);
        QVERIFY(bed.library.currentlyDownloadingModels().isEmpty());
        QVERIFY(bed.library.modelDownloadProgress().isEmpty());
        QVERIFY(bed.library.downloadedModels().isEmpty());
        QVERIFY(bed.finished.isEmpty());
    }

    // Answers that come after the library is gone are dropped.
    void answerAfterTheLibraryIsGone() {
        // On the heap so that the library can be destroyed in the middle of the test, while the
        // copied request keeps its callbacks.
        auto bed = std::make_unique<Bed>();
        bed->library.download(QStringLiteral("whisper-tiny"));
        const auto request = bed->recognizers.whisperDownloadRequests().value(0);
        bed.reset();
        request.progress(0.5);
        request.completion(Error{QStringLiteral("Hub"), 7, QStringLiteral("offline")});
        // Runs whatever the two late calls posted. There is nothing left to compare, so the test
        // passes by getting through this without touching the destroyed library.
        QCoreApplication::sendPostedEvents();
    }
};

QTEST_GUILESS_MAIN(tst_LocalModelLibrary)
#include "tst_LocalModelLibrary.moc"

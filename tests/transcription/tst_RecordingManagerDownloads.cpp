/*
 * Drives a RecordingManager through model scans and downloads on a testbed whose fake recognizers
 * record each download request. A test starts a download, takes the recorded request and calls its
 * progress and completion callbacks itself, so it decides how the download goes. The manager's
 * answer is read from its lists of downloaded and downloading models, its progress map, its error,
 * the stored settings and the model folders on disk. Changes that may arrive later are polled with
 * QTRY macros, and the plain checks after them rely on the manager having finished its other
 * updates by then.
 */
#include "RecordingManagerTestbed.h"

#include "platform/SettingsFileWriter.h"

#include <QJsonArray>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString selected = QStringLiteral("openai_whisper-large-v3-v20240930_turbo_632MB");

// Reads back the content a test gave to makeModel, which tells an old model folder from a new one.
// A missing or unreadable file gives an empty array, which equals neither "old" nor "new".
QByteArray markerContent(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("AudioEncoder.mlmodelc/weights.bin")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_RecordingManagerDownloads : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RecordingManager> makeManager(RecordingManagerTestbed& bed) {
        bed.validKey = true;
        auto manager = bed.makeManager();
        // Set before a test starts its download. With timings this short a stall shows well within
        // the five seconds a QTRY macro waits by default.
        manager->downloadWatchdogTiming = {20ms, 150ms, 10ms};
        return manager;
    }

private slots:
    void scanFindsKnownFolders_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("models");
        QTest::newRow("plain names") << QStringList{"whisper-base", "whisper-tiny"}
                                     << QStringList{"whisper-base", "whisper-tiny"};
        // The prefix "openai_" is dropped, and a plain "whisper-small" stands for
        // "whisper-small.en". The expected names are listed in sorted order because the test sorts
        // what it finds before comparing.
        QTest::newRow("prefixed names stand for their model")
            << QStringList{"openai_whisper-small",
                           "openai_whisper-distil-whisper_distil-large-v3_turbo_600MB"}
            << QStringList{"distil-whisper_distil-large-v3_turbo_600MB", "whisper-small.en"};
        QTest::newRow("unknown folders are dropped")
            << QStringList{"whisper-huge", "whisper-base"} << QStringList{"whisper-base"};
    }
    void scanFindsKnownFolders() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, models);
        RecordingManagerTestbed bed;
        // A stale stored list is replaced by what the disk holds.
        bed.defaults().set(QStringLiteral("downloadedWhisperKitModels"),
                           QJsonArray{QStringLiteral("whisper-huge")});
        for (const auto& folder : folders)
            QVERIFY(FakeSpeechRecognizers::makeModel(
                QDir(bed.recognizers.whisperModelFolder()).filePath(folder)));
        // An empty folder with a known model's name must not count as a download. The first and
        // third rows would otherwise find "whisper-small.en" as well.
        QVERIFY(QDir().mkpath(
            QDir(bed.recognizers.whisperModelFolder()).filePath(QStringLiteral("whisper-small.en"))));
        auto manager = makeManager(bed);
        // Until a refresh is asked for, the manager shows the stored list as it is, even with a
        // name that the scan would drop.
        QCOMPARE(manager->downloadedModels(), QSet<QString>{QStringLiteral("whisper-huge")});
        manager->refreshDownloadedModels();
        auto found = manager->downloadedModels().values();
        found.sort();
        QCOMPARE(found, models);
        // A second UserDefaults on the same settings path shows that the new list was stored and
        // not just kept in the manager.
        auto stored = UserDefaults(SettingsFileWriter::shared(), bed.settingsPath())
                          .stringList(QStringLiteral("downloadedWhisperKitModels"))
                          .value();
        stored.sort();
        QCOMPARE(stored, models);
    }

    void stalledDownload_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("reported");
        QTest::newRow("the selected model") << selected << true;
        QTest::newRow("another model") << QStringLiteral("whisper-tiny") << false;
    }
    void stalledDownload() {
        QFETCH(QString, model);
        QFETCH(bool, reported);
        RecordingManagerTestbed bed;
        auto manager = makeManager(bed);
        manager->downloadWhisperKitModel(model);
        const auto downloads = bed.recognizers.whisperDownloadRequests();
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads[0].variant, model);
        QCOMPARE(downloads[0].repository, bed.recognizers.whisperModelRepository());
        QVERIFY(manager->currentlyDownloadingModels().contains(model));
        // Only a download of the selected model counts as loading the transcription model; another
        // model downloads without touching that state.
        QCOMPARE(manager->isTranscriptionModelLoading(), reported);
        // One progress report and then silence is what makes a stall. The 0.42 has to be seen
        // before the watchdog acts, since the stall removes the progress entry along with the
        // download.
        downloads[0].progress(0.42);
        QTRY_COMPARE(manager->modelDownloadProgress().value(model), 0.42f);
        QTRY_VERIFY(!manager->currentlyDownloadingModels().contains(model));
        QVERIFY(!manager->modelDownloadProgress().contains(model));
        QVERIFY(!manager->isTranscriptionModelLoading());
        // The stall ends both downloads, but the user-visible error is set only for the selected
        // model.
        QCOMPARE(manager->error().has_value(), reported);
        if (reported)
            QCOMPARE(*manager->error(), (Error{QStringLiteral("RecordingManager"), 1001,
                                               QStringLiteral("Download stalled. Please try again.")}));
    }

    void downloadWithoutProgressNeverStalls() {
        RecordingManagerTestbed bed;
        auto manager = makeManager(bed);
        // Without an argument the selected model is downloaded. No progress is ever reported here,
        // and the watchdog must not take that for a stall: 500 ms is longer than its three timings
        // together, 180 ms.
        manager->downloadWhisperKitModel();
        // Time for a stall to be reported, which it must not be.
        QTest::qWait(500);
        QVERIFY(manager->currentlyDownloadingModels().contains(selected));
        // The default of -1 tells a missing entry from one that stands at 0.
        QCOMPARE(manager->modelDownloadProgress().value(selected, -1.0f), 0.0f);
        QVERIFY(!manager->error());
    }

    void successfulDownloadOfTheSelectedModel() {
        RecordingManagerTestbed bed;
        auto manager = makeManager(bed);
        QCOMPARE(bed.setups.size(), 1);
        manager->downloadWhisperKitModel();
        const QString expected = QDir(bed.recognizers.whisperModelFolder()).filePath(selected);
        // The model is put where the manager expects it before completion names that same folder,
        // so nothing has to be moved.
        QVERIFY(FakeSpeechRecognizers::makeModel(expected));
        const auto download = bed.recognizers.whisperDownloadRequests().value(0);
        download.progress(0.5);
        download.completion(expected);
        // The full progress is visible only for a while: once the model is listed as downloaded,
        // its progress entry must be gone, as the checks below require.
        QTRY_COMPARE(manager->modelDownloadProgress().value(selected), 1.0f);
        QTRY_VERIFY(manager->downloadedModels().contains(selected));
        QVERIFY(!manager->currentlyDownloadingModels().contains(selected));
        QVERIFY(!manager->modelDownloadProgress().contains(selected));
        QVERIFY(UserDefaults(SettingsFileWriter::shared(), bed.settingsPath())
                    .stringList(QStringLiteral("downloadedWhisperKitModels"))
                    ->contains(selected));
        // A service that loads the new model replaces the old one.
        QCOMPARE(bed.setups.size(), 2);
        QVERIFY(!manager->error());
    }

    void failedDownloadOfAnotherModelIsNotPublished() {
        RecordingManagerTestbed bed;
        auto manager = makeManager(bed);
        manager->downloadWhisperKitModel(QStringLiteral("whisper-base"));
        // The failure must clear the download and its progress, yet leave error() empty because
        // "whisper-base" is not the selected model.
        bed.recognizers.whisperDownloadRequests().value(0).completion(
            Error{QStringLiteral("Hub"), 7, QStringLiteral("offline")});
        QTRY_VERIFY(manager->currentlyDownloadingModels().isEmpty());
        QVERIFY(manager->modelDownloadProgress().isEmpty());
        QVERIFY(!manager->error());
    }

    void modelReturnedElsewhereReplacesTheOldOne() {
        RecordingManagerTestbed bed;
        auto manager = makeManager(bed);
        const QString expected = QDir(bed.recognizers.whisperModelFolder()).filePath(selected);
        QVERIFY(FakeSpeechRecognizers::makeModel(expected, "old"));
        // A finished download outside the model folder has to be moved in, over the folder that
        // already holds the name.
        const QString elsewhere = bed.home.filePath(QStringLiteral("download/") + selected);
        QVERIFY(FakeSpeechRecognizers::makeModel(elsewhere, "new"));
        manager->downloadWhisperKitModel();
        bed.recognizers.whisperDownloadRequests().value(0).completion(elsewhere);
        QTRY_VERIFY(manager->downloadedModels().contains(selected));
        QCOMPARE(markerContent(expected), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(elsewhere));
        // The swap may leave no second folder beside the model, such as a copy kept during the
        // move.
        QCOMPARE(QDir(bed.recognizers.whisperModelFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{selected});
    }

    // The working model goes only once the new one is in place.
    void failedRelocationKeepsTheWorkingModel() {
        RecordingManagerTestbed bed;
        auto manager = makeManager(bed);
        const QString expected = QDir(bed.recognizers.whisperModelFolder()).filePath(selected);
        QVERIFY(FakeSpeechRecognizers::makeModel(expected, "old"));
        manager->downloadWhisperKitModel();
        // This path was never created, so the completion reports success but the move into place
        // must fail.
        bed.recognizers.whisperDownloadRequests().value(0).completion(
            bed.home.filePath(QStringLiteral("vanished/") + selected));
        QTRY_VERIFY(manager->error().has_value());
        QVERIFY(!manager->currentlyDownloadingModels().contains(selected));
        // The failed download does not get the model listed, although the old folder is still on
        // disk with its content intact.
        QVERIFY(!manager->downloadedModels().contains(selected));
        QCOMPARE(markerContent(expected), QByteArray("old"));
    }
};

QTEST_GUILESS_MAIN(tst_RecordingManagerDownloads)
#include "tst_RecordingManagerDownloads.moc"

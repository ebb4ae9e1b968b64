#include "ObservedRecording.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(AudioHarness::Devices)

namespace {

// Every chunk file written so far is a complete WAV.
void verifyFolderHoldsValidChunks(const QString& folder) {
    const auto files = QDir(folder).entryInfoList({QStringLiteral("*.wav")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const auto& file : files)
        QVERIFY2(AudioWav::read(file.filePath()).valid, qPrintable(file.fileName()));
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("recording_metadata.json"))));
}

} // namespace

class tst_RecordingServiceFailures : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TemporaryHome> m_home;

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }

    void startWithoutWhatItNeeds_data() {
        QTest::addColumn<bool>("serverRuns");
        QTest::addColumn<AudioHarness::Devices>("devices");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("message");
        QTest::newRow("no sound server") << false << AudioHarness::Devices::none << QString()
                                         << QStringLiteral("Failed to create audio engine");
        QTest::newRow("no devices") << true << AudioHarness::Devices::none << QString()
                                    << QStringLiteral("Failed to create audio engine");
        // The server then offers an output's monitor as its default input.
        QTest::newRow("no microphone")
            << true << AudioHarness::Devices::speakersAndMicrophone << QStringLiteral("bq_microphone")
            << QStringLiteral("Failed to create audio engine");
        QTest::newRow("no default sink")
            << true << AudioHarness::Devices::microphoneOnly << QString()
            << QStringLiteral(
                   "Failed to start system audio tap. Make sure an output device is set as the default output "
                   "in the sound settings. Details: CAError: ");
    }
    void startWithoutWhatItNeeds() {
        QFETCH(bool, serverRuns);
        QFETCH(AudioHarness::Devices, devices);
        QFETCH(QString, removed);
        QFETCH(QString, message);
        std::unique_ptr<AudioHarness> audio;
        if (serverRuns) {
            audio = std::make_unique<AudioHarness>(devices);
            QVERIFY(audio->isReady());
            if (!removed.isEmpty()) {
                QVERIFY(audio->unloadDevice(removed));
                QVERIFY(audio->pactl({QStringLiteral("get-default-source")}).trimmed().endsWith(".monitor"));
            }
        } else {
            qputenv("PULSE_SERVER", QFile::encodeName(m_home->filePath(QStringLiteral("nobody-listens"))));
        }
        ObservedRecording observed;
        auto service = observed.makeService(true);
        auto result = service->setupMicrophone();
        if (result)
            result = service->startRecording();
        QVERIFY(!result);
        QCOMPARE(result.error().domain, QStringLiteral("RecordingError"));
        QVERIFY2(result.error().description.startsWith(message), qPrintable(result.error().description));
        QVERIFY(!service->isRecording());
        QVERIFY(!QFileInfo::exists(service->recordingFolderURL().toLocalFile()));
        if (audio)
            QCOMPARE(audio->recordStreamCount(), 0);
        QVERIFY(!service->stopRecording());
        qunsetenv("PULSE_SERVER");
    }

    void failedStartStopsTheStartedCapture() {
        AudioHarness audio;
        QVERIFY(audio.isReady());
        ObservedRecording observed;
        // No folder: the tap starts, then the first microphone file cannot be made.
        auto service = observed.makeService(false);
        QVERIFY(service->setupMicrophone());
        const auto result = service->startRecording();
        QVERIFY(!result);
        QVERIFY(result.error().description.contains(QStringLiteral("mic_audio_0.wav")));
        QVERIFY(!service->isRecording());
        QCOMPARE(audio.recordStreamCount(), 0);
        QVERIFY(!QFileInfo::exists(service->recordingFolderURL().toLocalFile()));
    }

    void unopenableNextChunkEndsTheRecording() {
        AudioHarness audio;
        QVERIFY(audio.isReady());
        ObservedRecording observed;
        auto service = observed.makeService(true);
        const QDir folder(service->recordingFolderURL().toLocalFile());
        QVERIFY(folder.mkpath(QStringLiteral("mic_audio_1.wav")));
        QVERIFY(service->setupMicrophone());
        QVERIFY(service->startRecording());
        QTRY_COMPARE_WITH_TIMEOUT(observed.errors.size(), 1, 30000);
        QVERIFY(observed.errors.first().description.contains(QStringLiteral("mic_audio_1.wav")));
        QVERIFY(!service->isRecording());
        QCOMPARE(audio.recordStreamCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(observed.chunkCount(), 1, 10000);
        QCOMPARE(observed.chunks.first().micAudioURL.fileName(), QStringLiteral("mic_audio_0.wav"));
        QVERIFY(AudioWav::read(folder.filePath(QStringLiteral("mic_audio_0.wav"))).valid);
        QVERIFY(AudioWav::read(folder.filePath(QStringLiteral("system_audio_0.wav"))).valid);
        QCOMPARE(service->currentChunkIndex(), 0);
    }

    // Only the last device of its kind ends a recording; the server then offers an
    // output's monitor as its default input, which is no microphone. (An output
    // unplugged while another remains: tst_RecordingServiceDevices.)
    void removedDeviceEndsTheRecording_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("the only microphone") << QStringLiteral("bq_microphone");
    }
    void removedDeviceEndsTheRecording() {
        QFETCH(QString, device);
        AudioHarness audio;
        QVERIFY(audio.isReady());
        ObservedRecording observed;
        auto service = observed.makeService(true);
        QVERIFY(service->setupMicrophone());
        QVERIFY(service->startRecording());
        QTRY_VERIFY_WITH_TIMEOUT(observed.chunkCount() >= 1, 30000);
        QVERIFY(audio.unloadDevice(device));
        QTRY_COMPARE_WITH_TIMEOUT(observed.errors.size(), 1, 30000);
        QVERIFY2(observed.errors.first().description.contains(device),
                 qPrintable(observed.errors.first().description));
        QVERIFY(!service->isRecording());
        QCOMPARE(audio.recordStreamCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(observed.hasPartialChunk(), 10000);
        verifyFolderHoldsValidChunks(service->recordingFolderURL().toLocalFile());
    }
};

QTEST_GUILESS_MAIN(tst_RecordingServiceFailures)
#include "tst_RecordingServiceFailures.moc"

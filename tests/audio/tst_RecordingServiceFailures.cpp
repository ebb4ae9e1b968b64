/*
 * Runs a recording service against a test sound server in situations where it must refuse to start
 * or must stop by itself. Each test builds the harness first, then the observer and the service,
 * and calls setupMicrophone before startRecording, since either one may report the failure.
 * Afterwards it checks what the user is told, what went to the log, and that no capture stream
 * stays open. Where chunks were written before the failure, their files must still be readable.
 */
#include "ObservedRecording.h"
#include "audio/RecordingError.h"
#include "support/AudioHarness.h"
#include "support/LoggedLines.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

// The test table stores its cells by meta type, so the enum needs one to serve as a column.
Q_DECLARE_METATYPE(AudioHarness::Devices)

namespace {

// Every chunk file written so far is a complete WAV.
void verifyFolderHoldsValidChunks(const QString& folder) {
    const auto files = QDir(folder).entryInfoList({QStringLiteral("*.wav")}, QDir::Files);
    // An empty folder must fail here, because the loop below would pass without checking anything.
    QVERIFY(!files.isEmpty());
    for (const auto& file : files)
        QVERIFY2(AudioWav::read(file.filePath()).valid, qPrintable(file.fileName()));
    // The metadata file has to be there as well, even though the recording ended with an error.
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("recording_metadata.json"))));
}

} // namespace

class tst_RecordingServiceFailures : public QObject {
    Q_OBJECT
private:
    // Made once before the first test and kept until the test object goes; the address of the
    // absent server is also built from it.
    std::unique_ptr<TemporaryHome> m_home;

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }

    void startWithoutWhatItNeeds_data() {
        QTest::addColumn<bool>("serverRuns");
        QTest::addColumn<AudioHarness::Devices>("devices");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("message");
        const QString noMicrophone = QStringLiteral("The microphone could not be opened. Check that a microphone is "
                                                    "connected and chosen as the input in the sound settings, then "
                                                    "try again.");
        // With serverRuns false the devices and removed cells are never used, so their values here
        // do not matter.
        QTest::newRow("no sound server") << false << AudioHarness::Devices::none << QString() << noMicrophone;
        QTest::newRow("no devices") << true << AudioHarness::Devices::none << QString() << noMicrophone;
        // The server then offers an output's monitor as its default input.
        QTest::newRow("no microphone")
            << true << AudioHarness::Devices::speakersAndMicrophone << QStringLiteral("bq_microphone") << noMicrophone;
        // The sound server's words go to the log only.
        QTest::newRow("no default sink")
            << true << AudioHarness::Devices::microphoneOnly << QString()
            << QStringLiteral("The computer's sound could not be recorded. Make sure an output device is set as the "
                              "default output in the sound settings, then try again.");
    }
    void startWithoutWhatItNeeds() {
        QFETCH(bool, serverRuns);
        QFETCH(AudioHarness::Devices, devices);
        QFETCH(QString, removed);
        QFETCH(QString, message);
        // Stays null in the row without a server, which is why the stream count further down is
        // guarded.
        std::unique_ptr<AudioHarness> audio;
        if (serverRuns) {
            audio = std::make_unique<AudioHarness>(devices);
            QVERIFY(audio->isReady());
            if (!removed.isEmpty()) {
                QVERIFY(audio->unloadDevice(removed));
                // Proves the case is really set up: with the microphone gone, the default input is
                // now a monitor, which the service must turn down.
                QVERIFY(audio->pactl({QStringLiteral("get-default-source")}).trimmed().endsWith(".monitor"));
            }
        } else {
            // Points the client at a path in the temporary home that this test never creates, so
            // it cannot reach a sound server that happens to run on the machine.
            qputenv("PULSE_SERVER", QFile::encodeName(m_home->filePath(QStringLiteral("nobody-listens"))));
        }
        // Created before the service, so that lines logged during setup are caught too.
        LoggedLines log;
        ObservedRecording observed;
        auto service = observed.makeService(true);
        auto result = service->setupMicrophone();
        // Either step may be the one that refuses. An error from setup is kept; only a successful
        // setup is replaced by the result of starting.
        if (result)
            result = service->startRecording();
        QVERIFY(!result);
        QCOMPARE(result.error().domain, QStringLiteral("RecordingError"));
        QCOMPARE(result.error().description, message);
        // What the sound server said is kept for the log.
        QVERIFY2(log.contains(QStringLiteral("Microphone unavailable: ")) ||
                     log.contains(QStringLiteral("System audio did not start: CAError")),
                 log.lines().join('\n').constData());
        QVERIFY(!service->isRecording());
        // A refused start must not leave an empty recording folder behind.
        QVERIFY(!QFileInfo::exists(service->recordingFolderURL().toLocalFile()));
        if (audio)
            QCOMPARE(audio->recordStreamCount(), 0);
        // Stopping a recording that never began has to report failure.
        QVERIFY(!service->stopRecording());
        qunsetenv("PULSE_SERVER");
    }

    void failedStartStopsTheStartedCapture() {
        AudioHarness audio;
        QVERIFY(audio.isReady());
        ObservedRecording observed;
        LoggedLines log;
        // No folder: the tap starts, then the first microphone file cannot be made.
        auto service = observed.makeService(false);
        QVERIFY(service->setupMicrophone());
        const auto result = service->startRecording();
        QVERIFY(!result);
        // Said for the user; the file is named in the log.
        QCOMPARE(result.error(), Error(RecordingError{RecordingError::Case::filesNotWritable, {}}));
        // The error shown to the user carries no path, so the log is the only place that tells
        // which file failed.
        QVERIFY(log.contains(QStringLiteral("mic_audio_0.wav")));
        QVERIFY(!service->isRecording());
        // The tap was already running when the file failed; zero streams shows that it was closed
        // again.
        QCOMPARE(audio.recordStreamCount(), 0);
        QVERIFY(!QFileInfo::exists(service->recordingFolderURL().toLocalFile()));
    }

    void unopenableNextChunkEndsTheRecording() {
        AudioHarness audio;
        QVERIFY(audio.isReady());
        ObservedRecording observed;
        LoggedLines log;
        auto service = observed.makeService(true);
        const QDir folder(service->recordingFolderURL().toLocalFile());
        // A directory with the name of the second microphone file makes opening that file fail,
        // while mic_audio_0.wav opens as usual. The call also creates the recording folder itself.
        QVERIFY(folder.mkpath(QStringLiteral("mic_audio_1.wav")));
        QVERIFY(service->setupMicrophone());
        QVERIFY(service->startRecording());
        // The error can come only once the service moves on to the second chunk, hence the long
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(observed.errors.size(), 1, 30000);
        QCOMPARE(observed.errors.first(), Error(RecordingError{RecordingError::Case::filesNotWritable, {}}));
        QVERIFY(log.contains(QStringLiteral("mic_audio_1.wav")));
        QVERIFY(!service->isRecording());
        QCOMPARE(audio.recordStreamCount(), 0);
        // Polled rather than compared at once, because the report of the first chunk need not have
        // arrived together with the error.
        QTRY_COMPARE_WITH_TIMEOUT(observed.chunkCount(), 1, 10000);
        QCOMPARE(observed.chunks.first().micAudioURL.fileName(), QStringLiteral("mic_audio_0.wav"));
        QVERIFY(AudioWav::read(folder.filePath(QStringLiteral("mic_audio_0.wav"))).valid);
        QVERIFY(AudioWav::read(folder.filePath(QStringLiteral("system_audio_0.wav"))).valid);
        // The index stays at 0, since chunk 1 never opened.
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
        // One chunk is finished before the device goes, so the folder check at the end covers a
        // whole chunk as well as the cut-off one.
        QTRY_VERIFY_WITH_TIMEOUT(observed.chunkCount() >= 1, 30000);
        QVERIFY(audio.unloadDevice(device));
        QTRY_COMPARE_WITH_TIMEOUT(observed.errors.size(), 1, 30000);
        QVERIFY2(observed.errors.first().description.contains(device),
                 qPrintable(observed.errors.first().description));
        QVERIFY(!service->isRecording());
        QCOMPARE(audio.recordStreamCount(), 0);
        // The audio since the last full chunk arrives as a partial chunk; the files are read only
        // after it has been reported.
        QTRY_VERIFY_WITH_TIMEOUT(observed.hasPartialChunk(), 10000);
        verifyFolderHoldsValidChunks(service->recordingFolderURL().toLocalFile());
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_RecordingServiceFailures)
#include "tst_RecordingServiceFailures.moc"

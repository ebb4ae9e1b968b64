/*
 * Checks how the microphone probe answers while something records, when the default source is a
 * speaker monitor, and when there is no server. The program serves two environments, told apart by
 * whether PULSE_SERVER contains "nonexistent": the tests that need a server skip with it, and the
 * last test skips without it. State changes are polled with a time limit, since they reach the
 * monitor some time after the action that caused them.
 */
#include "platform/PulseAudioInputDeviceMonitor.h"

#include "platform/MicrophoneAuthorization.h"
#include "platform/MicrophoneCapture.h"
#include "platform/PulseAudioContext.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"
#include "support/TestServices.h"

#include <QProcess>
#include <QTest>

#include <atomic>

#include <memory>

// The microphone-in-use probe against the test sound server: a recording
// client on the default source makes it running, our own recording included.
class tst_PulseAudioInputDeviceMonitor : public QObject {
    Q_OBJECT
private slots:
    // Both rows share one test body: false starts parec as a separate program, true records
    // through MicrophoneCapture in this process.
    void recordingClientFlipsTheProbe_data() {
        QTest::addColumn<bool>("ownRecording");
        QTest::newRow("another program") << false;
        QTest::newRow("our microphone capture") << true;
    }
    void recordingClientFlipsTheProbe() {
        QFETCH(bool, ownRecording);
        if (qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent")))
            QSKIP("runs with a sound server");
        // A sound server of its own: tests running beside this one record on the shared one.
        AudioHarness harness;
        REQUIRE_TEST_SERVICE(harness.isReady(), "needs pulseaudio");
        PulseAudioInputDeviceMonitor monitor(PulseAudioContext::shared());
        QTRY_VERIFY(monitor.hasDefaultInputDevice());
        QCOMPARE(MicrophoneAuthorization(monitor).authorizationStatus(),
                 MicrophoneAuthorization::Status::authorized);
        // Must be idle before the recording starts, or the later wait for running would pass at
        // once.
        QTRY_VERIFY(!monitor.isRunningSomewhere());

        // Both are declared outside the branches so that the recording lasts until it is stopped
        // below. In the parec row capture stays null, which later selects how to stop.
        QProcess recorder;
        std::unique_ptr<MicrophoneCapture> capture;
        if (ownRecording) {
            auto opened = MicrophoneCapture::open(PulseAudioContext::shared());
            QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().description));
            capture = std::move(opened.value());
            const auto started = capture->start([](const float*, size_t) {}, [](const Error&) {});
            QVERIFY2(started, qPrintable(started ? QString() : started.error().description));
        } else {
            recorder.setStandardOutputFile(QProcess::nullDevice());
            // The server resolves @DEFAULT_SOURCE@ to its current default. With no --server
            // argument, parec takes the server from the environment it inherits.
            recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=@DEFAULT_SOURCE@")});
            QVERIFY(recorder.waitForStarted());
        }
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isRunningSomewhere(), 20000);
        if (capture) {
            capture->stop();
        } else {
            recorder.kill();
            recorder.waitForFinished();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isRunningSomewhere(), 20000);
    }

    void monitorStandingInForTheMicrophoneIsNoMicrophone() {
        if (qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent")))
            QSKIP("runs with a sound server");
        AudioHarness harness;
        REQUIRE_TEST_SERVICE(harness.isReady(), "needs pulseaudio");
        PulseAudioInputDeviceMonitor monitor(PulseAudioContext::shared());
        QTRY_VERIFY(monitor.hasDefaultInputDevice());

        // A monitor source carries what the speakers play, so the server still has a default
        // source but no longer a microphone. A null string from pactl is treated as failure.
        QVERIFY(!harness.pactl({QStringLiteral("set-default-source"), QStringLiteral("bq_speakers.monitor")})
                     .isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.hasDefaultInputDevice(), 20000);
        QCOMPARE(MicrophoneAuthorization(monitor).authorizationStatus(),
                 MicrophoneAuthorization::Status::denied);
    }

    void withoutSoundServerNothingIsInUse() {
        if (!qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent")))
            QSKIP("runs without a sound server");
        PulseAudioInputDeviceMonitor monitor(PulseAudioContext::shared());
        QVERIFY(!monitor.hasDefaultInputDevice());
        QVERIFY(!monitor.isRunningSomewhere());
        MicrophoneAuthorization authorization(monitor);
        QCOMPARE(authorization.authorizationStatus(), MicrophoneAuthorization::Status::denied);
        // Asking waits for a server that may be coming back, then answers on the monitor's thread.
        std::atomic<int> granted = -1;
        // granted starts at -1, which neither answer can produce: false stores 0 and true stores
        // 1, so reaching 0 shows that the callback ran and refused.
        authorization.requestAccess([&granted](bool answer) { granted = answer; });
        // The limit adds 10000 ms to the time the request itself may spend waiting for a server.
        QTRY_COMPARE_WITH_TIMEOUT(granted.load(), 0, int(MicrophoneAuthorization::serverWait.count()) + 10000);
    }
};

QTEST_GUILESS_MAIN(tst_PulseAudioInputDeviceMonitor)
#include "tst_PulseAudioInputDeviceMonitor.moc"

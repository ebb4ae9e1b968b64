/*
 * Checks the microphone probe in two kinds of run, told apart by PULSE_SERVER: with a sound
 * server, and with an address containing "nonexistent". Cases that don't fit the run skip
 * themselves. With a server, a real recording client and a changed default source drive the probe;
 * without one, it must report no device and no use. MicrophoneAuthorization is built on the same
 * monitor, so its status is checked to follow whether there is a default input device.
 */
#include "platform/PulseAudioInputDeviceMonitor.h"

#include "platform/MicrophoneAuthorization.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"

#include <QProcess>
#include <QTest>

// The microphone-in-use probe against the test sound server: a recording
// client on the default source makes it running.
class tst_PulseAudioInputDeviceMonitor : public QObject {
    Q_OBJECT
private slots:
    void recordingClientFlipsTheProbe() {
        if (qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent")))
            QSKIP("runs with a sound server");
        PulseAudioInputDeviceMonitor monitor;
        if (!monitor.hasDefaultInputDevice())
            QSKIP("needs the sound server of scripts/with-test-services");
        QCOMPARE(MicrophoneAuthorization(monitor).authorizationStatus(),
                 MicrophoneAuthorization::Status::authorized);
        // The source has to be idle first, or the change to running further down could not be put
        // down to the recorder.
        QTRY_VERIFY(!monitor.isRunningSomewhere());

        QProcess recorder;
        // parec writes the captured audio to its standard output, which is of no use here.
        recorder.setStandardOutputFile(QProcess::nullDevice());
        recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=@DEFAULT_SOURCE@")});
        QVERIFY(recorder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isRunningSomewhere(), 20000);
        recorder.kill();
        // The process is gone after this, but the server may take a while to let the source go
        // idle, hence the long wait that follows.
        recorder.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isRunningSomewhere(), 20000);
    }

    void monitorStandingInForTheMicrophoneIsNoMicrophone() {
        if (qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent")))
            QSKIP("runs with a sound server");
        AudioHarness harness;
        if (!harness.isReady())
            QSKIP("needs pulseaudio");
        PulseAudioInputDeviceMonitor monitor;
        QTRY_VERIFY(monitor.hasDefaultInputDevice());

        // A .monitor source plays back what a sink outputs, so as the default source it must not
        // count as a microphone. A null result means that pactl failed.
        QVERIFY(!harness.pactl({QStringLiteral("set-default-source"), QStringLiteral("bq_speakers.monitor")})
                     .isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.hasDefaultInputDevice(), 20000);
        QCOMPARE(MicrophoneAuthorization(monitor).authorizationStatus(),
                 MicrophoneAuthorization::Status::denied);
    }

    void withoutSoundServerNothingIsInUse() {
        if (!qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent")))
            QSKIP("runs without a sound server");
        PulseAudioInputDeviceMonitor monitor;
        QVERIFY(!monitor.hasDefaultInputDevice());
        QVERIFY(!monitor.isRunningSomewhere());
        MicrophoneAuthorization authorization(monitor);
        QCOMPARE(authorization.authorizationStatus(), MicrophoneAuthorization::Status::denied);
        std::optional<bool> granted;
        // No event loop turns before the comparison, so the answer must come within the call. The
        // optional tells a refusal from a callback that never ran.
        authorization.requestAccess([&granted](bool answer) { granted = answer; });
        QCOMPARE(granted, std::optional(false));
    }
};

QTEST_GUILESS_MAIN(tst_PulseAudioInputDeviceMonitor)
#include "tst_PulseAudioInputDeviceMonitor.moc"

#include "RecordingManagerTestbed.h"

#include "audio/RecordingError.h"
#include "audio/RecordingService.h"
#include "platform/PulseAudioContext.h"
#include "platform/PulseAudioInputDeviceMonitor.h"
#include "support/AudioHarness.h"
#include "support/LoggedLines.h"
#include "support/TestServices.h"
#include "transcription/RecordingStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <optional>

namespace {

bool withoutSoundServer() {
    return qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent"));
}

Error recordingError(RecordingError::Case which, const QString& detail = {}) {
    return RecordingError{which, detail};
}

} // namespace

// What a recording needs before it starts, against a temporary home and the
// test's own sound server (or none, run as tst_RecordingStartWithoutServer).
class tst_RecordingStart : public QObject {
    Q_OBJECT
private slots:
    void microphoneLeave_data() {
        QTest::addColumn<bool>("microphonePresent");
        QTest::newRow("a microphone") << true;
        QTest::newRow("no microphone") << false;
    }
    // The answer comes on a later turn either way, so a caller's state is set
    // up before it runs.
    void microphoneLeave() {
        QFETCH(bool, microphonePresent);
        RecordingManagerTestbed bed;
        bed.microphoneDevice.present = microphonePresent;
        RecordingStart start(bed.audioSources, bed.microphone);
        std::optional<Result<void>> answer;
        start.requestMicrophone([&](Result<void> allowed) { answer = allowed; });
        QVERIFY(!answer);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->ok(), microphonePresent);
        if (!microphonePresent)
            QCOMPARE(answer->error(), recordingError(RecordingError::Case::noMicrophonePermission));
    }

    void anAnswerDueAfterTheStartIsGoneIsDropped() {
        RecordingManagerTestbed bed;
        auto start = std::make_unique<RecordingStart>(bed.audioSources, bed.microphone);
        bool answered = false;
        start->requestMicrophone([&](Result<void>) { answered = true; });
        start.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }

    // New Meeting a moment after the sound system was restarted: the start waits
    // for the server to answer again and finds the microphone it brings back;
    // a server that stays away is named as the cause, not a missing permission.
    void aStartAfterTheSoundServerWentAwayWaitsForIt_data() {
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("restarted") << true;
        QTest::newRow("stays away") << false;
    }
    void aStartAfterTheSoundServerWentAwayWaitsForIt() {
        if (withoutSoundServer())
            QSKIP("runs with a sound server");
        QFETCH(bool, comesBack);
        RecordingManagerTestbed bed;
        AudioHarness audio;
        REQUIRE_TEST_SERVICE(audio.isReady(), "needs pulseaudio");
        PulseAudioContext context(QStringLiteral("tst_RecordingStart"), std::chrono::milliseconds(2000));
        PulseAudioInputDeviceMonitor monitor(context);
        MicrophoneAuthorization microphone(monitor);
        AudioSourceManager sources(context);
        RecordingStart start(sources, microphone);
        QCOMPARE(microphone.authorizationStatus(), MicrophoneAuthorization::Status::authorized);

        audio.stopServer();
        QTRY_VERIFY_WITH_TIMEOUT(!microphone.reachesSoundServer(), 20000);
        if (comesBack)
            QVERIFY(audio.restartServer());
        std::optional<Result<void>> answer;
        start.requestMicrophone([&](Result<void> allowed) { answer = allowed; });
        const auto waitMs = int(MicrophoneAuthorization::serverWait.count()) + 10000;
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), waitMs);
        if (comesBack) {
            QVERIFY2(answer->ok(), qPrintable(answer->ok() ? QString() : answer->error().description));
            QCOMPARE(microphone.authorizationStatus(), MicrophoneAuthorization::Status::authorized);
        } else {
            QCOMPARE(answer->error(), recordingError(RecordingError::Case::soundServerUnreachable));
        }
    }

    // Documents is a file, so no recording folder can be made under it.
    void aFolderThatCannotBeMadeIsToldAndLogged() {
        RecordingManagerTestbed bed;
        const QString documents = bed.home.filePath(QStringLiteral("Documents"));
        QVERIFY(QDir(documents).removeRecursively());
        QFile blocker(documents);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingStart start(bed.audioSources, bed.microphone);
        LoggedLines log;
        const auto made = start.makeService(10);
        QVERIFY(!made);
        QCOMPARE(made.error().domain,
                 recordingError(RecordingError::Case::failedToCreateRecordingDirectory).domain);
        QCOMPARE(made.error().code,
                 recordingError(RecordingError::Case::failedToCreateRecordingDirectory).code);
        // The user reads where in plain words; the log names the folder.
        QVERIFY2(made.error().description.contains(QStringLiteral("in your Documents folder")) &&
                     !made.error().description.contains(bed.home.path()),
                 qPrintable(made.error().description));
        QVERIFY(log.contains(bed.home.filePath(QStringLiteral("Documents/Recording_"))));
    }

    void aServiceIsReadyToStart() {
        if (withoutSoundServer())
            QSKIP("runs with a sound server");
        RecordingManagerTestbed bed;
        AudioHarness audio;
        REQUIRE_TEST_SERVICE(audio.isReady(), "needs pulseaudio");
        RecordingStart start(bed.audioSources, bed.microphone);
        auto made = start.makeService(7);
        QVERIFY2(made, qPrintable(made ? QString() : made.error().description));
        auto service = std::move(made).value();
        QCOMPARE(service->chunkDuration, 7.0);
        QVERIFY(QFileInfo(service->recordingFolderURL().toLocalFile()).isDir());
        const auto started = service->startRecording();
        QVERIFY2(started, qPrintable(started ? QString() : started.error().description));
        QVERIFY(service->isRecording());
        QVERIFY(service->stopRecording().has_value());
    }

    // The microphone fails to open for want of a server: the user is told that,
    // not that an audio engine failed.
    void withoutASoundServerTheServerIsNamed() {
        if (!withoutSoundServer())
            QSKIP("runs without a sound server");
        RecordingManagerTestbed bed;
        RecordingStart start(bed.audioSources, bed.microphone);
        LoggedLines log;
        const auto made = start.makeService(10);
        QVERIFY(!made);
        QCOMPARE(made.error(), recordingError(RecordingError::Case::soundServerUnreachable));
    }
};

QTEST_MAIN(tst_RecordingStart)
#include "tst_RecordingStart.moc"

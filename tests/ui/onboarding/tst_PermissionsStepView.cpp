/*
 * Checks the permissions step from its pure rules up to a live sound server. The first two tests
 * call the static functions that turn facts into a kind and a kind into a text, with no view
 * involved. The others prepare a testbed, build a manager and view on it, show the view and then
 * read the rows, the status line and the settings button. The view redraws partly through posted
 * work, so results are read after that has run or through a polled wait. Time is either real or
 * moved by the testbed's clock, depending on the timers handed to the view.
 */
#include "ui/onboarding/PermissionsStepView.h"

#include "OnboardingTestCase.h"

#include "audio/PermissionsManager.h"
#include "platform/PulseAudioContext.h"
#include "support/AudioHarness.h"
#include "support/PostedWork.h"
#include "ui/components/AppButton.h"
#include "ui/onboarding/PermissionItem.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <memory>

// Makes the enum known to the meta-type system, through which addColumn stores the kind and QFETCH
// reads it back. It stands at global scope because it specializes a template.
Q_DECLARE_METATYPE(PermissionStatusLine::Kind)

// The permissions step: its status line as a rule, and the step over the real
// permissions manager, either with a sound server that never answers (the
// test sets the flags) or with the PulseAudio test daemon.
class tst_PermissionsStepView : public OnboardingTestCase {
    Q_OBJECT
private:
    // Keeps a manager and the view on it together for one test. Both are built from the testbed,
    // so the tests declare the testbed first and it is destroyed last.
    struct Step {
        // With the default timers the view polls in real time. A test that passes the clock's
        // timers decides itself when a poll is due.
        explicit Step(OnboardingTestbed& bed,
                      const SingleShotTimer::Factory& timers = SingleShotTimer::system())
            : manager(bed.defaults, PulseAudioContext::shared()),
              view(manager, bed.microphoneAuthorization, bed.soundSettings, timers) {}
        // Stays above the view: members are built in this order and destroyed in reverse, so the
        // view is given a finished manager and is gone before it.
        PermissionsManager manager;
        PermissionsStepView view;
    };

private slots:
    // The rows overlap on purpose to fix the precedence: all granted, then requesting, then
    // denied, then partly granted, then none.
    void theStatusLineSumsThePermissionsUp_data() {
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("systemAudio");
        QTest::addColumn<bool>("requestingMicrophone");
        QTest::addColumn<bool>("requestingSystemAudio");
        QTest::addColumn<bool>("microphoneUnavailable");
        QTest::addColumn<bool>("systemAudioUnavailable");
        // The columns are filled by position, so each row streams six flags in the order above and
        // then the expected kind.
        QTest::addColumn<PermissionStatusLine::Kind>("kind");
        using Kind = PermissionStatusLine::Kind;
        QTest::newRow("both granted") << true << true << false << false << false << false << Kind::allGranted;
        // The microphone is granted and also being requested; with both grants true the request no
        // longer counts.
        QTest::newRow("both granted wins over a request") << true << true << true << false << false << false
                                                          << Kind::allGranted;
        // Three facts compete here: system audio is granted, the microphone is unavailable, and it
        // is being requested. The running request decides.
        QTest::newRow("requesting wins over a denial") << false << true << true << false << true << false
                                                       << Kind::requesting;
        QTest::newRow("requesting system audio") << true << false << false << true << false << false
                                                 << Kind::requesting;
        QTest::newRow("microphone unavailable") << false << true << false << false << true << false << Kind::denied;
        // One grant and one unavailable source would fit both partly granted and denied; denied
        // has to win, or the line would hide the problem.
        QTest::newRow("system audio unavailable, microphone granted")
            << true << false << false << false << false << true << Kind::denied;
        QTest::newRow("microphone only") << true << false << false << false << false << false
                                         << Kind::partlyGranted;
        QTest::newRow("system audio only") << false << true << false << false << false << false
                                           << Kind::partlyGranted;
        QTest::newRow("nothing yet") << false << false << false << false << false << false << Kind::none;
    }
    void theStatusLineSumsThePermissionsUp() {
        QFETCH(bool, microphone);
        QFETCH(bool, systemAudio);
        QFETCH(bool, requestingMicrophone);
        QFETCH(bool, requestingSystemAudio);
        QFETCH(bool, microphoneUnavailable);
        QFETCH(bool, systemAudioUnavailable);
        QFETCH(PermissionStatusLine::Kind, kind);
        // The facts are filled by position from six bools, so a swapped pair would still compile.
        // This order has to match the order of the fields in Facts.
        const PermissionStatusLine::Facts facts{microphone,           systemAudio,           requestingMicrophone,
                                                requestingSystemAudio, microphoneUnavailable, systemAudioUnavailable};
        QCOMPARE(PermissionStatusLine::kind(facts), kind);
    }

    // The kind is given directly here, so a text is checked apart from the rule that picks the
    // kind.
    void theLinesSayWhatToDo_data() {
        QTest::addColumn<PermissionStatusLine::Kind>("kind");
        QTest::addColumn<bool>("microphoneUnavailable");
        QTest::addColumn<bool>("systemAudioUnavailable");
        QTest::addColumn<bool>("canOpenSoundSettings");
        // QTest turns a streamed string literal into a QString, which is why plain literals fit
        // this column.
        QTest::addColumn<QString>("text");
        using Kind = PermissionStatusLine::Kind;
        QTest::newRow("granted") << Kind::allGranted << false << false << true << "All permissions granted";
        QTest::newRow("requesting") << Kind::requesting << false << false << true << "Requesting permissions...";
        QTest::newRow("one granted") << Kind::partlyGranted << false << false << false
                                     << "Click on each permission above to grant access";
        QTest::newRow("none") << Kind::none << false << false << true << "";
        // Where sound settings can be opened, a denial gets one general line. The three rows after
        // this one have none to open, and there the unavailable flags choose the text.
        QTest::newRow("denied, with sound settings")
            << Kind::denied << true << false << true << "Permission denied. Open Sound Settings to allow access.";
        QTest::newRow("no microphone, no sound settings")
            << Kind::denied << true << false << false
            << "The microphone can't be recorded. Check that a microphone is connected and set as the default input.";
        QTest::newRow("no system audio, no sound settings")
            << Kind::denied << false << true << false
            << "System audio can't be recorded. Check that an output device is set as the default output.";
        QTest::newRow("neither, no sound settings")
            << Kind::denied << true << true << false
            << "The microphone and system audio can't be recorded. Check that the sound server is running with a "
               "microphone and an output device.";
    }
    void theLinesSayWhatToDo() {
        QFETCH(PermissionStatusLine::Kind, kind);
        QFETCH(bool, microphoneUnavailable);
        QFETCH(bool, systemAudioUnavailable);
        QFETCH(bool, canOpenSoundSettings);
        QFETCH(QString, text);
        // Just the two unavailable flags are filled in: the grants and requests are already summed
        // up in the kind that is passed along.
        PermissionStatusLine::Facts facts;
        facts.microphoneUnavailable = microphoneUnavailable;
        facts.systemAudioUnavailable = systemAudioUnavailable;
        QCOMPARE(PermissionStatusLine::text(kind, facts, canOpenSoundSettings), text);
    }

    // The step over a manager whose flags the test sets.
    void theStepShowsTheManagersFlags_data() {
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("systemAudio");
        QTest::addColumn<bool>("microphonePresent");
        QTest::addColumn<QString>("microphoneRow");
        QTest::addColumn<QString>("systemAudioRow");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("openSettings");
        // The settings button shows even while the status line is empty; of these rows, only the
        // one with both grants hides it.
        QTest::newRow("nothing yet") << false << false << true << "Allow" << "Allow" << "" << true;
        QTest::newRow("microphone granted") << true << false << true << "Granted" << "Allow"
                                            << "Click on each permission above to grant access" << true;
        // A missing microphone turns the status line to denied, although system audio is granted,
        // while the microphone's own row still offers "Allow".
        QTest::newRow("no microphone") << false << true << false << "Allow" << "Granted"
                                       << "Permission denied. Open Sound Settings to allow access." << true;
        QTest::newRow("both granted") << true << true << true << "Granted" << "Granted" << "All permissions granted"
                                      << false;
    }
    void theStepShowsTheManagersFlags() {
        QFETCH(bool, microphone);
        QFETCH(bool, systemAudio);
        QFETCH(bool, microphonePresent);
        QFETCH(QString, microphoneRow);
        QFETCH(QString, systemAudioRow);
        QFETCH(QString, status);
        QFETCH(bool, openSettings);
        OnboardingTestbed bed;
        // The sound settings and the microphone's presence are arranged before the step is built,
        // so the view meets them from its start.
        bed.installSoundSettings();
        bed.microphone.present = microphonePresent;
        Step step(bed);
        step.view.show();
        // The flags change after the view is shown, so the test covers the view following a change
        // and not just its first drawing.
        step.manager.microphonePermissionGranted = microphone;
        step.manager.systemAudioPermissionGranted = systemAudio;
        runPostedWork();
        QCOMPARE(step.view.microphoneRow()->trailingState(), microphoneRow);
        QCOMPARE(step.view.systemAudioRow()->trailingState(), systemAudioRow);
        // Only a grant disables the row. Without a microphone it stays clickable, so the user can
        // try again.
        QCOMPARE(step.view.microphoneRow()->isEnabled(), !microphone);
        QCOMPARE(step.view.statusText(), status);
        QCOMPARE(step.view.showsOpenSettings(), openSettings);
    }

    // Each row asks for its own permission only; a row that is requesting or
    // granted ignores clicks, the other stays clickable.
    void aClickedRowRequestsItsPermission() {
        OnboardingTestbed bed;
        Step step(bed);
        step.view.show();
        runPostedWork();
        step.view.microphoneRow()->click();
        // Read without running posted work in between: the row has to show the request by the time
        // click() returns.
        QCOMPARE(step.view.microphoneRow()->trailingState(), QStringLiteral("Requesting"));
        QVERIFY(!step.view.microphoneRow()->isEnabled());
        QCOMPARE(step.view.systemAudioRow()->trailingState(), QStringLiteral("Allow"));
        QVERIFY(step.view.systemAudioRow()->isEnabled());
        QCOMPARE(step.view.statusText(), QStringLiteral("Requesting permissions..."));
        // The stored key marks that system audio was asked for. Its absence proves that the
        // microphone's click did not start the other request as well.
        QVERIFY(!bed.defaults.contains(step.manager.systemAudioPermissionPreviouslyRequestedDefaultsKey));

        // The microphone's request is still open at this point, and the second row has to accept a
        // click regardless.
        step.view.systemAudioRow()->click();
        QCOMPARE(step.view.systemAudioRow()->trailingState(), QStringLiteral("Requesting"));
        QCOMPARE(bed.defaults.boolean(step.manager.systemAudioPermissionPreviouslyRequestedDefaultsKey),
                 std::optional<bool>(true));
    }

    // Without sound settings to open, the button is gone and the line says what to check.
    void theSoundSettingsOpenWhereThereAreAny() {
        OnboardingTestbed bed;
        bed.microphone.present = false;
        {
            // The inner block ends this step before the sound settings are installed; a new step
            // is then built to find them.
            Step step(bed);
            step.view.show();
            runPostedWork();
            QVERIFY(!step.view.showsOpenSettings());
            QCOMPARE(step.view.statusText(), QStringLiteral("The microphone can't be recorded. Check that a "
                                                            "microphone is connected and set as the default input."));
        }
        bed.installSoundSettings(QStringLiteral("gnome-control-center"));
        Step step(bed);
        step.view.show();
        runPostedWork();
        QVERIFY(step.view.showsOpenSettings());
        QCOMPARE(step.view.openSettingsButton()->text(), QStringLiteral("Open Sound Settings"));
        step.view.openSettingsButton()->click();
        // The marker file may appear some time after click() returns, so the test polls for it.
        QTRY_VERIFY(QFile::exists(bed.soundSettingsMarker()));
    }

    // A sound server that does not answer holds one refresh, not one a second.
    void thePollWaitsForItsChecks() {
        OnboardingTestbed bed;
        // Lets checks left over from earlier tests leave the shared pool, as one ending midway
        // would upset the count. The wait is limited to five seconds, so what still runs after it
        // is subtracted as the baseline.
        QThreadPool::globalInstance()->waitForDone(5000);
        const int before = QThreadPool::globalInstance()->activeThreadCount();
        Step step(bed, bed.clock.timers());
        step.view.show();
        // Moves the clock over four poll intervals without real waiting.
        for (int poll = 0; poll < 4; ++poll)
            bed.clock.advance(std::chrono::milliseconds(PermissionsStepView::pollIntervalMs));
        // Exactly one timer is left: polling goes on while checks hang, and the polls do not pile
        // up timers.
        QCOMPARE(bed.clock.pendingCount(), 1);
        // The refresh on showing and the first poll's: two checks each.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount() - before, 4);
    }

    // The rows show what the sound server allows, and follow it while the step is up.
    void theRowsFollowTheSoundServer() {
        // Declared first so that the sound server outlives the manager and view that talk to it.
        AudioHarness audio(AudioHarness::Devices::none);
        QVERIFY(audio.isReady());
        OnboardingTestbed bed;
        Step step(bed);
        step.view.show();
        // Nothing is clicked here: the denial comes from the step's own refreshes, which find no
        // devices.
        QTRY_VERIFY_WITH_TIMEOUT(step.manager.isSystemAudioPermissionDenied(), 20000);
        runPostedWork();
        QCOMPARE(step.view.statusKind(), PermissionStatusLine::Kind::denied);
        QCOMPARE(step.view.microphoneRow()->trailingState(), QStringLiteral("Allow"));

        // The devices appear while the step is up: the next refreshes see them without a click.
        QVERIFY(!audio.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=bq_speakers")})
                     .isNull());
        // The sine source stands in for a microphone and needs no hardware.
        QVERIFY(!audio.pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                              QStringLiteral("source_name=bq_microphone")})
                     .isNull());
        // The defaults are set after both modules are loaded, since a device has to exist before
        // it can be chosen. This command prints nothing on success, so the check is for a null
        // result and not an empty one.
        QVERIFY(!audio.pactl({QStringLiteral("set-default-sink"), QStringLiteral("bq_speakers")}).isNull());
        QVERIFY(!audio.pactl({QStringLiteral("set-default-source"), QStringLiteral("bq_microphone")}).isNull());
        // The step runs on the system timers here, so its real polling has to bring the change
        // within the time limit.
        QTRY_VERIFY_WITH_TIMEOUT(step.view.statusKind() == PermissionStatusLine::Kind::allGranted, 20000);
        // The rows redraw on the turn after the status line.
        QTRY_COMPARE(step.view.microphoneRow()->trailingState(), QStringLiteral("Granted"));
        QTRY_COMPARE(step.view.systemAudioRow()->trailingState(), QStringLiteral("Granted"));
        QVERIFY(!step.view.showsOpenSettings());
    }

    // A request answered yes stays yes through every refresh while it is true.
    void aGrantedRequestSurvivesTheRefreshes() {
        AudioHarness audio;
        QVERIFY(audio.isReady());
        OnboardingTestbed bed;
        // The step's own polling waits for the test's clock: only the refreshes below answer.
        Step step(bed, bed.clock.timers());
        step.view.show();
        runPostedWork();
        step.view.systemAudioRow()->click();
        QTRY_VERIFY_WITH_TIMEOUT(step.view.systemAudioRow()->trailingState() == QLatin1String("Granted"), 20000);
        QList<bool> answers;
        // The grant is already true, yet each refresh is expected to add an entry, so the
        // subscription has to report repeated values too. The list is declared before the handle
        // and therefore outlives it.
        const auto heard = step.manager.systemAudioPermissionGranted.subscribe(
            [&answers](bool granted) { answers.append(granted); });
        for (int refresh = 0; refresh < 3; ++refresh) {
            // Taken anew in each turn, so entries from earlier turns do not count towards the two
            // awaited below.
            const qsizetype before = answers.size();
            step.manager.refreshPermissions();
            // Imitates the application becoming active, the second trigger for a refresh. It
            // follows at once, so this refresh can start before the first has answered.
            emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
            // Both refreshes have answered: the grant stayed through each answer.
            QTRY_VERIFY_WITH_TIMEOUT(answers.size() >= before + 2, 20000);
            // The list keeps every answer, so a grant that dropped to false and came back would
            // still show here. The next check sees only the final value.
            QVERIFY(!answers.contains(false));
            QVERIFY(step.manager.systemAudioPermissionGranted());
        }
    }
};

// In a build with Qt Widgets this main creates the QApplication that the view needs. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_PermissionsStepView)
#include "tst_PermissionsStepView.moc"

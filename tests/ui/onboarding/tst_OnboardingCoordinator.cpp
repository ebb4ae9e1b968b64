/*
 * Drives the coordinator without any view: it walks and jumps between steps, completes and resets
 * the onboarding, and compares the current step and loaded key with what lands in the bed's stored
 * defaults. Each test makes its own bed and then a coordinator from the bed's services, so stored
 * values and keys that the constructor should find are put in place before it. Permission flags
 * are set afterwards, through the coordinator's own manager. Work that the coordinator queues is
 * run by hand where a test depends on it.
 */
#include "ui/onboarding/OnboardingCoordinator.h"

#include "OnboardingTestCase.h"

#include "audio/PermissionsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// Lets steps be used as columns in the test data.
Q_DECLARE_METATYPE(OnboardingStep)

namespace {

// An on-device model whose availability is read only when the test opens the gate.
class GatedModel final : public OnDeviceLanguageModel {
public:
    // Marks the read as running before it signals entered, so a test that has acquired entered
    // knows that reading is true. The read then blocks until gate has a permit, and clears the
    // mark just before it returns.
    Availability availability() const override {
        reading = true;
        entered.release();
        gate.acquire();
        reading = false;
        return Availability::unsupportedSystem;
    }
    // A request returns at once and its completion is never called; these tests need only the
    // availability.
    void respond(const std::optional<QString>&, const QString&, const GenerationOptions&, QObject*,
                 Completion) override {}

    // Written by the thread that reads the availability and looked at by the test's own, hence
    // atomic. The members are mutable because availability() is const.
    mutable std::atomic<bool> reading = false;
    mutable QSemaphore entered;
    mutable QSemaphore gate;
};

} // namespace

// The step walk, completion, reset, the data folder and the returning user,
// over the real provider settings and the test keyring. The permission checks
// go to a sound server that never answers, so the flags are the test's.
class tst_OnboardingCoordinator : public OnboardingTestCase {
    Q_OBJECT
private:
    static void grant(OnboardingCoordinator& coordinator, bool microphone, bool systemAudio) {
        coordinator.permissionsManager().microphonePermissionGranted = microphone;
        coordinator.permissionsManager().systemAudioPermissionGranted = systemAudio;
    }

private slots:
    void theWalkSkipsSatisfiedPermissions_data() {
        QTest::addColumn<bool>("microphoneFlag");
        QTest::addColumn<bool>("microphoneAuthorized");
        QTest::addColumn<bool>("systemAudio");
        QTest::addColumn<OnboardingStep>("afterWelcome");
        QTest::addColumn<OnboardingStep>("beforeAPIKey");
        const auto shown = OnboardingStep::permissions;
        for (const bool flag : {false, true})
            for (const bool authorized : {false, true})
                for (const bool systemAudio : {false, true}) {
                    // The microphone is satisfied by its flag or by an authorization, system audio
                    // by its flag alone. With flag 0, authorized 1 and system audio 1, welcome
                    // leads straight to the API key; with 1, 1 and 0, the permissions step is
                    // shown.
                    const bool skipped = (flag || authorized) && systemAudio;
                    QTest::addRow("microphone flag %d, authorized %d, system audio %d", flag, authorized, systemAudio)
                        << flag << authorized << systemAudio << (skipped ? OnboardingStep::apiKey : shown)
                        << (skipped ? OnboardingStep::welcome : shown);
                }
    }
    void theWalkSkipsSatisfiedPermissions() {
        QFETCH(bool, microphoneFlag);
        QFETCH(bool, microphoneAuthorized);
        QFETCH(bool, systemAudio);
        QFETCH(OnboardingStep, afterWelcome);
        QFETCH(OnboardingStep, beforeAPIKey);
        OnboardingTestbed bed;
        bed.microphone.present = microphoneAuthorized;
        OnboardingCoordinator coordinator(bed.services());
        grant(coordinator, microphoneFlag, systemAudio);
        QCOMPARE(coordinator.currentStep(), OnboardingStep::welcome);

        coordinator.nextStep();
        QCOMPARE(coordinator.currentStep(), afterWelcome);
        // Brings both kinds of row to the same step, whether or not the permissions step was
        // skipped.
        coordinator.goToStep(OnboardingStep::apiKey);
        coordinator.nextStep();
        QCOMPARE(coordinator.currentStep(), OnboardingStep::completion);
        coordinator.previousStep();
        QCOMPARE(coordinator.currentStep(), OnboardingStep::apiKey);
        coordinator.previousStep();
        QCOMPARE(coordinator.currentStep(), beforeAPIKey);
        // From permissions, the first call reaches welcome and the second does nothing. From
        // welcome, neither does anything, so all rows end on the same step.
        coordinator.previousStep();
        coordinator.previousStep();
        QCOMPARE(coordinator.currentStep(), OnboardingStep::welcome);
        // Having visited the last step does not complete the onboarding; only going on from it
        // does.
        QVERIFY(!coordinator.isOnboardingComplete());
    }

    // A jump to the last step is not held up by missing permissions. A jump to the permissions
    // step lands there while they are missing, and on the API-key step once both are granted.
    void goingToAStepSkipsOnlyASatisfiedPermissionsStep() {
        OnboardingTestbed bed;
        OnboardingCoordinator coordinator(bed.services());
        coordinator.goToStep(OnboardingStep::completion);
        QCOMPARE(coordinator.currentStep(), OnboardingStep::completion);
        coordinator.goToStep(OnboardingStep::permissions);
        QCOMPARE(coordinator.currentStep(), OnboardingStep::permissions);
        grant(coordinator, true, true);
        // Moves away first, so that the API-key step can only be the result of the jump that
        // follows.
        coordinator.goToStep(OnboardingStep::welcome);
        coordinator.goToStep(OnboardingStep::permissions);
        QCOMPARE(coordinator.currentStep(), OnboardingStep::apiKey);
    }

    // Arriving at the last step leaves the stored completion flag unset. Going on from there sets
    // it in the coordinator and in the defaults, while the current step stays where it is.
    void pastTheLastStepTheOnboardingCompletes() {
        OnboardingTestbed bed;
        OnboardingCoordinator coordinator(bed.services());
        coordinator.goToStep(OnboardingStep::completion);
        QVERIFY(!bed.defaults.boolValue(QStringLiteral("onboardingComplete")));
        coordinator.nextStep();
        QCOMPARE(coordinator.currentStep(), OnboardingStep::completion);
        QVERIFY(coordinator.isOnboardingComplete());
        QCOMPARE(bed.defaults.boolean(QStringLiteral("onboardingComplete")), std::optional<bool>(true));
        QCOMPARE(bed.defaults.string(QStringLiteral("dataStoragePath")),
                 std::optional(QDir(*bed.documents).filePath(QStringLiteral("BrindleQuorum"))));
    }

    // The services a coordinator was given may go right after it: a read of
    // the on-device model still running then ends before the coordinator does.
    void aModelReadInFlightEndsBeforeTheCoordinatorGoes() {
        using namespace std::chrono_literals;
        OnboardingTestbed bed;
        // With this provider selected, making the coordinator is enough to start a read of the
        // model.
        bed.openAI->selectedProvider = APIProvider::appleIntelligence;
        GatedModel model;
        auto coordinator = std::make_unique<OnboardingCoordinator>(bed.services(model));
        // This blocks the test's thread without running its events, so the read has to be under
        // way on another thread. The limit of ten seconds makes the test fail instead of hang.
        QVERIFY(model.entered.tryAcquire(1, 10000));
        // The read goes on a while after the reset has begun.
        std::thread opener([&model] {
            std::this_thread::sleep_for(200ms);
            // Far more permits than one read needs, so a further read would not get stuck at the
            // gate.
            model.gate.release(1000);
        });
        // This destroys the coordinator; it is the pointer's reset, not resetOnboarding(). The
        // destructor has to wait about 200 ms here, until the gate opens.
        coordinator.reset();
        // Taken before the join, since after it the gate is open in any case. The verdict waits
        // until after the join, because a failed QVERIFY returns at once, and destroying a thread
        // that was not joined ends the program.
        const bool readEnded = !model.reading;
        opener.join();
        QVERIFY(readEnded);
    }

    void backOnTheFirstStepDoesNothing() {
        OnboardingTestbed bed;
        OnboardingCoordinator coordinator(bed.services());
        coordinator.previousStep();
        QCOMPARE(coordinator.currentStep(), OnboardingStep::welcome);
        QVERIFY(!coordinator.isOnboardingComplete());
    }

    // The typed key and its validated state are cleared, but an earlier error message stays. The
    // two completion flags part ways: the stored one becomes false, while the coordinator's own
    // remains true.
    void aResetStartsOverButKeepsTheCompletionFlag() {
        OnboardingTestbed bed;
        OnboardingCoordinator coordinator(bed.services());
        coordinator.goToStep(OnboardingStep::completion);
        coordinator.nextStep();
        coordinator.apiKey = QStringLiteral("sk-typed");
        coordinator.apiKeyValidated = true;
        coordinator.apiKeyErrorMessage = QStringLiteral("earlier failure");

        coordinator.resetOnboarding();
        QCOMPARE(coordinator.currentStep(), OnboardingStep::welcome);
        QCOMPARE(coordinator.apiKey(), QString());
        QVERIFY(!coordinator.apiKeyValidated());
        QCOMPARE(coordinator.apiKeyErrorMessage(), QStringLiteral("earlier failure"));
        QCOMPARE(bed.defaults.boolean(QStringLiteral("onboardingComplete")), std::optional<bool>(false));
        QVERIFY(coordinator.isOnboardingComplete());
    }

    // When the documents folder resolves, the default below it wins even over a stored path.
    // Otherwise the stored path stands, and with none stored there is no path at all.
    void theDataFolderIsTheDocumentsFolders_data() {
        QTest::addColumn<bool>("documentsResolve");
        QTest::addColumn<QString>("storedBefore");
        QTest::addColumn<bool>("expectDefault");
        QTest::newRow("a stored path is replaced by the default") << true << "/elsewhere/notes" << true;
        QTest::newRow("nothing stored") << true << QString() << true;
        QTest::newRow("no documents folder: the stored path") << false << "/elsewhere/notes" << false;
        QTest::newRow("no documents folder and nothing stored") << false << QString() << false;
    }
    void theDataFolderIsTheDocumentsFolders() {
        QFETCH(bool, documentsResolve);
        QFETCH(QString, storedBefore);
        QFETCH(bool, expectDefault);
        OnboardingTestbed bed;
        // Worked out before the documents folder may be cleared below, as it cannot be read from
        // the bed after that.
        const QString folder = QDir(*bed.documents).filePath(QStringLiteral("BrindleQuorum"));
        if (!documentsResolve)
            bed.documents.reset();
        if (!storedBefore.isEmpty())
            bed.defaults.set(QStringLiteral("dataStoragePath"), storedBefore);

        OnboardingCoordinator coordinator(bed.services());
        const std::optional<QString> expected =
            expectDefault ? std::optional(folder)
                          : (storedBefore.isEmpty() ? std::nullopt : std::optional(storedBefore));
        QCOMPARE(coordinator.dataStoragePath(), expected);
        // The folder already exists once the coordinator is made, and only when the default is
        // used.
        QCOMPARE(QDir(folder).exists(), expectDefault);

        coordinator.goToStep(OnboardingStep::completion);
        coordinator.nextStep();
        // Completing writes no substitute: with no documents folder and nothing stored, the path
        // is still missing although the onboarding is complete.
        QCOMPARE(bed.defaults.string(QStringLiteral("dataStoragePath")), expected);
        QCOMPARE(bed.defaults.boolean(QStringLiteral("onboardingComplete")), std::optional<bool>(true));
    }

    void aFolderThatCannotBeMadeIsStillRecorded() {
        OnboardingTestbed bed;
        // A file where the documents folder should be: nothing can be created below it.
        const QString blocked = bed.filePath(QStringLiteral("not-a-folder"));
        // Opening for writing creates the file, and the temporary closes it at the end of the
        // statement.
        QFile(blocked).open(QIODevice::WriteOnly);
        bed.documents = blocked;
        OnboardingCoordinator coordinator(bed.services());
        const QString folder = QDir(blocked).filePath(QStringLiteral("BrindleQuorum"));
        QCOMPARE(coordinator.dataStoragePath(), std::optional(folder));
        // The path is recorded as soon as the coordinator is made, without completing, although no
        // folder could be created.
        QCOMPARE(bed.defaults.string(QStringLiteral("dataStoragePath")), std::optional(folder));
    }

    // Only the selected provider's own key is loaded, and only a cloud
    // provider's; with another provider selected, the OpenAI key is neither
    // shown nor taken as checked.
    void theSelectedProvidersKeyIsLoaded_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("openAIKey");
        QTest::addColumn<QString>("openRouterKey");
        QTest::addColumn<QString>("expectedKey");
        const QString openAI = QStringLiteral("sk-openai-0123456789abcdefghijklmnopqrstuvwx");
        const QString openRouter = QStringLiteral("sk-or-v1-0123456789abcdefghijklmnopqrstuvwx");
        QTest::newRow("OpenAI") << "OpenAI" << openAI << openRouter << openAI;
        QTest::newRow("OpenRouter") << "OpenRouter" << openAI << openRouter << openRouter;
        QTest::newRow("OpenRouter without its key") << "OpenRouter" << openAI << QString() << QString();
        QTest::newRow("Apple Intelligence") << "Apple Intelligence" << openAI << QString() << QString();
        QTest::newRow("LM Studio") << "LM Studio" << openAI << QString() << QString();
        QTest::newRow("Ollama") << "Ollama" << openAI << QString() << QString();
        QTest::newRow("OpenAI without a key") << "OpenAI" << QString() << openRouter << QString();
    }
    void theSelectedProvidersKeyIsLoaded() {
        QFETCH(QString, provider);
        QFETCH(QString, openAIKey);
        QFETCH(QString, openRouterKey);
        QFETCH(QString, expectedKey);
        OnboardingTestbed bed(provider);
        if (!openAIKey.isEmpty())
            QVERIFY(KeychainManager::save(openAIKey, QStringLiteral("OpenAIAPIKey")));
        if (!openRouterKey.isEmpty())
            QVERIFY(KeychainManager::save(openRouterKey, QStringLiteral("OpenRouterAPIKey")));
        // The keys went into the keyring directly, so the settings are started again to read them,
        // before the coordinator takes its key from there.
        bed.restartProviderSettings();

        OnboardingCoordinator coordinator(bed.services());
        QCOMPARE(coordinator.apiKey(), expectedKey);
        // A key that was loaded counts as validated without a new check; with no key there is
        // nothing to count.
        QCOMPARE(coordinator.apiKeyValidated(), !expectedKey.isEmpty());
        // The refresh that follows on the next turn leaves a cloud key's state alone.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(coordinator.apiKeyValidated(), !expectedKey.isEmpty());

        // A returning user is prepared the same way.
        coordinator.resetOnboarding();
        QCOMPARE(coordinator.apiKey(), QString());
        coordinator.prepareForReturningUser();
        QCOMPARE(coordinator.apiKey(), expectedKey);
        // Loading the key again does not move the user off the step the reset went to.
        QCOMPARE(coordinator.currentStep(), OnboardingStep::welcome);
    }

    // The stored values are changed after the coordinator is made, so only
    // prepareForReturningUser() can react to them. It neither writes the missing completion flag
    // nor moves the step, but it does replace the stored path with the default folder.
    void aReturningUserKeepsTheStoredFlags() {
        OnboardingTestbed bed;
        OnboardingCoordinator coordinator(bed.services());
        bed.defaults.remove(QStringLiteral("onboardingComplete"));
        bed.defaults.set(QStringLiteral("dataStoragePath"), QStringLiteral("/elsewhere"));
        coordinator.goToStep(OnboardingStep::apiKey);
        coordinator.prepareForReturningUser();
        QCOMPARE(coordinator.currentStep(), OnboardingStep::apiKey);
        QVERIFY(!bed.defaults.contains(QStringLiteral("onboardingComplete")));
        QCOMPARE(bed.defaults.string(QStringLiteral("dataStoragePath")),
                 std::optional(QDir(*bed.documents).filePath(QStringLiteral("BrindleQuorum"))));
    }

    // Views that watch only the coordinator hear of permission changes.
    void permissionChangesAreAnnouncedByTheCoordinator() {
        OnboardingTestbed bed;
        OnboardingCoordinator coordinator(bed.services());
        // What the coordinator queued when it was made is done.
        QCoreApplication::sendPostedEvents();
        int announced = 0;
        const auto subscription = coordinator.subscribeWillChange([&] { ++announced; });
        coordinator.permissionsManager().systemAudioPermissionGranted = true;
        // The flag changes at once but the announcement is queued, so nothing has been heard yet.
        // The wait below runs the event loop that delivers it.
        QCOMPARE(announced, 0);
        QTRY_VERIFY(announced > 0);
    }
};

QTEST_MAIN(tst_OnboardingCoordinator)
#include "tst_OnboardingCoordinator.moc"

/*
 * Builds the gallery's pictures of the onboarding, from the welcome screen through permissions and
 * AI provider to completion. A shot pairs a factory, which makes a frame holding a test bed and
 * the real view over it, with a preparation that drives that frame into the wanted state. What the
 * view must find at its start goes into the bed's set-up; clicks, typed keys and published flags
 * come afterwards through the coordinator and the step views. The event loop has to run between
 * those actions, which is what the short waits are for.
 */
#include "Gallery.h"

#include "ui/onboarding/OnboardingTestbed.h"

#include "audio/PermissionsManager.h"
#include "ui/onboarding/APIKeyStepView.h"
#include "ui/onboarding/CheckButton.h"
#include "ui/onboarding/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/PermissionItem.h"
#include "ui/onboarding/PermissionsStepView.h"
#include "ui/components/AppTextField.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

namespace {

const QSize shotSize(980, 780);
const QString validKey = QStringLiteral("sk-proj-0123456789abcdefghijklmnopqrstuvwxyzABCD");

// An onboarding over its own test bed; with a silent sound server the
// permission checks never answer, so the permission flags stay as the shot
// sets them.
class OnboardingShotFrame : public QWidget {
public:
    // The order matters: the silent sound server exists before the bed is made, and setUp runs
    // before the view is built from the bed's services, so the view starts with everything setUp
    // changed. setUp gets the bed alone because m_view is not set yet at that point.
    OnboardingShotFrame(const QString& provider, bool returningUser, bool silentSound,
                        const std::function<void(OnboardingTestbed&)>& setUp) {
        if (silentSound)
            m_silent = std::make_unique<SilentSoundServer>();
        m_bed = std::make_unique<OnboardingTestbed>(provider);
        if (setUp)
            setUp(*m_bed);
        m_view = new OnboardingView(returningUser, this, m_bed->services());
    }
    // The view uses the bed's services, so it is deleted here; left to QWidget, the child would go
    // only after the members, bed included, were destroyed. Resetting m_silent by hand ends the
    // sound server before the bed, while plain member order would end it after.
    ~OnboardingShotFrame() override {
        delete m_view;
        m_silent.reset();
    }

    OnboardingTestbed& bed() { return *m_bed; }
    OnboardingView& view() { return *m_view; }
    OnboardingCoordinator& coordinator() { return m_view->coordinator(); }
    // The cast is unchecked, so call this only while the coordinator is at OnboardingStep::apiKey;
    // permissionsStep() has the same condition for its own step.
    APIKeyStepView& apiKeyStep() { return *static_cast<APIKeyStepView*>(m_view->stepView()); }
    PermissionsStepView& permissionsStep() { return *static_cast<PermissionsStepView*>(m_view->stepView()); }

protected:
    // No layout manages the view, so it takes the size of the frame here.
    void resizeEvent(QResizeEvent*) override { m_view->setGeometry(rect()); }

private:
    std::unique_ptr<SilentSoundServer> m_silent;
    std::unique_ptr<OnboardingTestbed> m_bed;
    OnboardingView* m_view;
};

// Unchecked as well: it holds because shot() pairs each preparation with a factory that makes an
// OnboardingShotFrame.
OnboardingShotFrame& frameOf(QWidget& widget) {
    return static_cast<OnboardingShotFrame&>(widget);
}

// Keeps timers, network replies and repaints going while it waits, which a plain sleep would
// block. The 20 ms limit a single pass over the events, so the elapsed time is looked at again
// soon; the wait lasts at least the time asked for and may run a little over.
void wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Takes its argument by value because replace() changes the string in place: "Apple Intelligence"
// becomes "apple-intelligence".
QString slug(QString provider) {
    return provider.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// What has to be known before the view is built. An empty bed function leaves the test bed as its
// constructor made it.
struct ShotSetUp {
    QString provider = QStringLiteral("OpenAI");
    bool returningUser = false;
    bool silentSound = false;
    std::function<void(OnboardingTestbed&)> bed;
};

// Both lambdas copy what they need, since they run after this call has returned and its arguments
// are gone. An empty prepare leaves the view as it first appears. The name "welcome" gives the
// shot "onboarding-welcome".
GalleryShot shot(const QString& name, const ShotSetUp& setUp, const std::function<void(OnboardingShotFrame&)>& prepare) {
    return {QStringLiteral("onboarding-") + name,
            [setUp]() -> std::unique_ptr<QWidget> {
                return std::make_unique<OnboardingShotFrame>(setUp.provider, setUp.returningUser, setUp.silentSound,
                                                             setUp.bed);
            },
            shotSize, [prepare](QWidget& widget) {
                if (prepare)
                    prepare(frameOf(widget));
            }};
}


// Each provider as a user would meet it: LM Studio installed with three models, Ollama running.
void setUpProvider(OnboardingTestbed& bed, const QString& provider, const QString& state) {
    // The failure shot keeps the availability the bed starts with; idle, checking and success all
    // get an available model.
    if (provider == QLatin1String("Apple Intelligence") && state != QLatin1String("failure"))
        bed.onDevice.current = OnDeviceLanguageModel::Availability::available;
    if (provider == QLatin1String("LM Studio")) {
        // Set for every state, so a failed LM Studio check is about the server and not about a
        // missing app.
        bed.lmStudioInstalled = true;
        // Success and checking script the bed's own server. Idle and failure both reach the last
        // branch, where the base URL points at a closed port; in the idle shot nobody clicks the
        // check, so no failed check shows.
        if (state == QLatin1String("success"))
            bed.server.script("/api/v1/models",
                              FakeOpenAIServer::json(OnboardingTestbed::lmStudioModels(
                                  {{"qwen2.5-7b-instruct", "Qwen2.5 7B Instruct"},
                                   {"llama-3.2-3b", "Llama 3.2 3B"},
                                   {"mistral-nemo", "Mistral Nemo"}})));
        else if (state == QLatin1String("checking"))
            bed.server.script("/api/v1/models", FakeOpenAIServer::neverAnswers());
        else
            bed.openAI->lmStudioBaseURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(OnboardingTestbed::closedPort());
    }
    if (provider == QLatin1String("Ollama")) {
        // Same three-way choice as for LM Studio, on the path /v1/models and with a single model
        // in the answer.
        if (state == QLatin1String("success"))
            bed.server.script("/v1/models", FakeOpenAIServer::json(R"({"data":[{"id":"llama3.2"}]})"));
        else if (state == QLatin1String("checking"))
            bed.server.script("/v1/models", FakeOpenAIServer::neverAnswers());
        else
            bed.openAI->ollamaBaseURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(OnboardingTestbed::closedPort());
    }
}

// Needs the API key step on screen. The 50 ms let the step react to the text before the caller
// clicks the check button.
void typeKey(OnboardingShotFrame& frame, const QString& key) {
    frame.apiKeyStep().keyField()->lineEdit()->setText(key);
    wait(50);
}

// Only starts the check; answerCheck() brings the result.
void clickCheck(OnboardingShotFrame& frame) {
    frame.apiKeyStep().checkButton()->click();
}

// A key's check answers on the testbed's clock; a local server's over the network.
void answerCheck(OnboardingShotFrame& frame, bool cloud) {
    // Moving the clock by the whole keyCheckDelay makes a pending key check due without waiting
    // for it in real time. The 400 ms after it are real, for the network answer of a local server
    // and for the redraw.
    if (cloud)
        frame.bed().clock.advance(OnboardingCoordinator::keyCheckDelay);
    wait(400);
}

// Gives four states for each provider and a fifth, the refused keyring, for the two cloud ones: 2
// x 5 + 3 x 4 = 22 shots over the five providers that shots() passes in.
std::vector<GalleryShot> aiShots(const QString& provider) {
    const bool cloud = provider == QLatin1String("OpenAI") || provider == QLatin1String("OpenRouter");
    const auto name = [&](const QString& state) { return QStringLiteral("ai-%1-%2").arg(slug(provider), state); };
    // Provider and state are copied into the bed function, which runs only when the shot's frame
    // is made.
    const auto setUp = [provider](const QString& state) {
        ShotSetUp result;
        result.provider = provider;
        result.bed = [provider, state](OnboardingTestbed& bed) { setUpProvider(bed, provider, state); };
        return result;
    };
    const auto onStep = [](OnboardingShotFrame& frame) {
        // Has to come first in each preparation below, because apiKeyStep() casts whatever step
        // view is current.
        frame.coordinator().goToStep(OnboardingStep::apiKey);
        wait(400);
    };
    std::vector<GalleryShot> list;
    list.push_back(shot(name(QStringLiteral("idle")), setUp(QStringLiteral("idle")), onStep));
    list.push_back(shot(name(QStringLiteral("checking")), setUp(QStringLiteral("checking")),
                        [onStep, cloud, provider](OnboardingShotFrame& frame) {
                            onStep(frame);
                            // The picture stays at "checking" because nothing here advances the
                            // bed's clock for a cloud key, and because the scripted server never
                            // answers for LM Studio and Ollama.
                            if (cloud)
                                typeKey(frame, validKey);
                            // The on-device check answers at once; its busy look is what is shown.
                            if (provider == QLatin1String("Apple Intelligence"))
                                frame.coordinator().isValidatingAPIKey = true;
                            else
                                clickCheck(frame);
                        }));
    list.push_back(shot(name(QStringLiteral("success")), setUp(QStringLiteral("success")),
                        [onStep, cloud](OnboardingShotFrame& frame) {
                            onStep(frame);
                            if (cloud)
                                typeKey(frame, validKey);
                            clickCheck(frame);
                            // After the key check's second, before the step moves on.
                            answerCheck(frame, cloud);
                        }));
    list.push_back(shot(name(QStringLiteral("failure")), setUp(QStringLiteral("failure")),
                        [onStep, cloud](OnboardingShotFrame& frame) {
                            onStep(frame);
                            if (cloud)
                                typeKey(frame, QStringLiteral("sk-too-short"));
                            clickCheck(frame);
                            answerCheck(frame, cloud);
                        }));
    // Starts from the idle set-up and never clicks the check, so the typed key and the keyring
    // failure are what this shot adds.
    if (cloud)
        list.push_back(shot(name(QStringLiteral("keyring-refused")), setUp(QStringLiteral("idle")),
                            [onStep, provider](OnboardingShotFrame& frame) {
                                onStep(frame);
                                // The key is typed before the failure is published. Both
                                // dereferences below need a value, which rests on this branch
                                // being reached for OpenAI and OpenRouter alone.
                                typeKey(frame, validKey);
                                // What the manager publishes when the keyring is locked and stays so.
                                frame.coordinator().openAIManager().keychainFailures = {
                                    {*KeychainManager::account(*APIProviders::parse(provider)),
                                     KeychainFailure::Operation::save, KeychainFailure::Cause::locked}};
                                wait(100);
                            }));
    return list;
}

std::vector<GalleryShot> permissionShots() {
    // The two switches choose whether a sound settings program is installed and whether a
    // microphone is present. All permission shots use the silent sound server.
    const auto setUp = [](bool withSoundSettings, bool microphonePresent) {
        ShotSetUp result;
        result.silentSound = true;
        result.bed = [withSoundSettings, microphonePresent](OnboardingTestbed& bed) {
            if (withSoundSettings)
                bed.installSoundSettings();
            bed.microphone.present = microphonePresent;
        };
        return result;
    };
    // Wraps an optional extra action in the move to the permissions step. The action is copied, as
    // the returned function runs long after the temporary passed in has gone.
    const auto onStep = [](const std::function<void(OnboardingShotFrame&)>& then) {
        return [then](OnboardingShotFrame& frame) {
            frame.coordinator().goToStep(OnboardingStep::permissions);
            wait(100);
            if (then)
                then(frame);
        };
    };
    std::vector<GalleryShot> list;
    list.push_back(shot(QStringLiteral("permissions-none"), setUp(true, true), onStep({})));
    // The click starts a request that the silent server leaves open, which holds the row in its
    // requesting state.
    list.push_back(shot(QStringLiteral("permissions-requesting"), setUp(true, true),
                        onStep([](OnboardingShotFrame& frame) { frame.permissionsStep().microphoneRow()->click(); })));
    list.push_back(shot(QStringLiteral("permissions-one-granted"), setUp(true, true),
                        onStep([](OnboardingShotFrame& frame) {
                            frame.coordinator().permissionsManager().microphonePermissionGranted = true;
                        })));
    // Denial comes from the absent microphone, not from a flag; the next shot differs only in
    // having no sound settings installed.
    list.push_back(shot(QStringLiteral("permissions-denied"), setUp(true, false), onStep({})));
    list.push_back(shot(QStringLiteral("permissions-denied-without-sound-settings"), setUp(false, false), onStep({})));
    list.push_back(shot(QStringLiteral("permissions-granted"), setUp(true, true),
                        onStep([](OnboardingShotFrame& frame) {
                            frame.coordinator().permissionsManager().microphonePermissionGranted = true;
                            frame.coordinator().permissionsManager().systemAudioPermissionGranted = true;
                        })));
    return list;
}

// Collects 33 shots: two welcomes, 6 for permissions, 22 for the providers and three single ones
// at the end.
std::vector<GalleryShot> shots() {
    std::vector<GalleryShot> list;
    list.push_back(shot(QStringLiteral("welcome"), {}, {}));
    ShotSetUp returning;
    returning.returningUser = true;
    list.push_back(shot(QStringLiteral("welcome-back"), returning, {}));
    for (auto& each : permissionShots())
        list.push_back(std::move(each));
    for (const QString provider : {"OpenAI", "OpenRouter", "Apple Intelligence", "LM Studio", "Ollama"})
        for (auto& each : aiShots(provider))
            list.push_back(std::move(each));
    // The two that offer the other local provider.
    ShotSetUp lmStudioMissing;
    lmStudioMissing.provider = QStringLiteral("LM Studio");
    lmStudioMissing.bed = [](OnboardingTestbed& bed) {
        // lmStudioInstalled is not touched here, unlike in setUpProvider(), and the on-device
        // model is switched off too, which leaves Ollama as the other local provider.
        bed.onDevice.current = OnDeviceLanguageModel::Availability::appleIntelligenceNotEnabled;
        bed.openAI->lmStudioBaseURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(OnboardingTestbed::closedPort());
    };
    ShotSetUp appleWithLMStudio;
    appleWithLMStudio.provider = QStringLiteral("Apple Intelligence");
    appleWithLMStudio.bed = [](OnboardingTestbed& bed) { bed.lmStudioInstalled = true; };
    const auto onAIStep = [](OnboardingShotFrame& frame) {
        frame.coordinator().goToStep(OnboardingStep::apiKey);
        wait(400);
    };
    list.push_back(shot(QStringLiteral("ai-lm-studio-not-installed"), lmStudioMissing, onAIStep));
    list.push_back(shot(QStringLiteral("ai-apple-intelligence-with-lm-studio"), appleWithLMStudio, onAIStep));
    list.push_back(shot(QStringLiteral("completion"), {}, [](OnboardingShotFrame& frame) {
        frame.coordinator().goToStep(OnboardingStep::completion);
    }));
    return list;
}

} // namespace

// Stands outside the unnamed namespace, which keeps shots(), frameOf() and slug() private to this
// file, so the settings shots can use the same names.
BQ_GALLERY_SHOTS(shots);

/*
 * Builds the gallery's pictures of the settings screen: the AI pane for each provider and check
 * result, the other panes in their notable states, and the prompt reset alert. A shot holds a
 * factory for a frame with its own test bed and view, and a preparation that runs on that frame.
 * States the view should find when it is built, such as stored settings, scripted recognizers or a
 * running recording, are set on the bed first; check results, clicks and published failures are
 * applied to the finished view. Results are mostly handed straight to the view's check objects
 * with fixed texts, so a picture does not depend on an outside service.
 */
#include "Gallery.h"

#include "ui/settings/SettingsTestbed.h"

#include "ui/settings/OpenRouterValidation.h"
#include "ui/settings/PromptResetConfirmation.h"
#include "ui/settings/ProviderChecks.h"

#include "ui/components/Color.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPainter>

namespace {

// A settings screen over its own test bed (temporary home, test keyring, local
// server), which it outlives by nothing: the screen goes first.
class SettingsShotFrame : public QWidget {
public:
    // setUp must finish before the view is built: it may restart the recording manager, and the
    // line that makes the view dereferences bed->recordingManager. The pane is selected last, on
    // the finished view.
    SettingsShotFrame(const QString& provider, const std::function<void(SettingsTestbed&)>& setUp,
                      SettingsPane pane = SettingsPane::ai)
        : m_bed(std::make_unique<SettingsTestbed>(provider)) {
        if (setUp)
            setUp(*m_bed);
        m_view = new SettingsView(*m_bed->recordingManager, this, m_bed->services());
        m_view->setSelectedPane(pane);
    }
    // Deleting by hand is needed although the frame is the parent: QWidget would delete its
    // children only after m_bed is destroyed, and the view works on the bed's services and
    // recording manager.
    ~SettingsShotFrame() override { delete m_view; }

    SettingsTestbed& bed() { return *m_bed; }
    SettingsView& view() { return *m_view; }

protected:
    // The view has no layout around it and fills the frame through this handler.
    void resizeEvent(QResizeEvent*) override { m_view->setGeometry(rect()); }

private:
    std::unique_ptr<SettingsTestbed> m_bed;
    SettingsView* m_view;
};

// The cast is unchecked and relies on every factory in this file making a SettingsShotFrame.
SettingsShotFrame& frameOf(QWidget& widget) {
    return static_cast<SettingsShotFrame&>(widget);
}

// Used by all shots except the narrow prompt one, which passes its own size to paneShot().
const QSize shotSize(1100, 900);

// Its last four characters, mnop, are the ones the masked key in failureLine() ends with; change
// both together.
const QString sampleKey = QStringLiteral("sk-proj-0123456789abcdefghijklmnop");

// Each provider set up as a user would have it.
void setUpProvider(SettingsTestbed& bed, const QString& provider) {
    // Written to the bed before the view exists. Apple Intelligence has no branch, so its bed
    // stays as constructed.
    if (provider == QLatin1String("OpenAI"))
        bed.openAI->m_apiKey = sampleKey;
    if (provider == QLatin1String("OpenRouter")) {
        bed.openAI->openRouterApiKey = QStringLiteral("sk-or-v1-0123456789abcdef");
        bed.openAI->openRouterModelName = QStringLiteral("google/gemini-2.0-flash-lite-001");
        // Keeps the OpenRouter shots offline by default. Shots that show a model validation turn
        // it on again in their own set-up, which providerShot() runs after this function.
        bed.online = false;
    }
    // Three models are listed, the same number that successLine() reports for LM Studio.
    if (provider == QLatin1String("LM Studio"))
        bed.server.script("/api/v1/models",
                          FakeOpenAIServer::json(R"({"models":[)"
                                                 R"({"type":"llm","key":"qwen2.5-7b-instruct","display_name":"Qwen2.5 7B Instruct"},)"
                                                 R"({"type":"llm","key":"llama-3.2-3b","display_name":"Llama 3.2 3B"},)"
                                                 R"({"type":"llm","key":"mistral-nemo","display_name":"Mistral Nemo"}]})"));
    if (provider == QLatin1String("Ollama"))
        bed.openAI->ollamaModelName = QStringLiteral("llama3.2");
}

// Fixed texts, not results of a check. The last line serves both OpenAI and OpenRouter; the count
// of 4 for Ollama is part of the text and matches no scripted list.
QString successLine(const QString& provider) {
    if (provider == QLatin1String("Apple Intelligence"))
        return QStringLiteral("Apple Intelligence is ready.");
    if (provider == QLatin1String("Ollama"))
        return QStringLiteral("Connected successfully. Found 4 models.");
    if (provider == QLatin1String("LM Studio"))
        return QStringLiteral("Connected to LM Studio. Found 3 downloaded chat models.");
    return QStringLiteral("API key looks valid.");
}

// One failure text per provider, chosen to differ in length and form. Ollama has no test of its
// own and takes the last return, whose tags and line breaks stay in the string to show how the
// screen copes with such an answer.
QString failureLine(const QString& provider) {
    if (provider == QLatin1String("OpenAI"))
        return QStringLiteral("Incorrect API key provided: sk-proj-****mnop. You can find your API key at "
                              "https://platform.openai.com/account/api-keys.");
    if (provider == QLatin1String("OpenRouter"))
        return QStringLiteral("User not found.");
    if (provider == QLatin1String("Apple Intelligence"))
        return QStringLiteral("Apple Intelligence requires macOS 26 or later.");
    if (provider == QLatin1String("LM Studio"))
        return QStringLiteral("Could not connect to LM Studio at http://127.0.0.1:1234/v1. Make sure the server is "
                              "running.");
    // An error page a proxy in front of Ollama answered with.
    return QStringLiteral("<html>\n<head><title>502 Bad Gateway</title></head>\n<body>\n<center><h1>502 Bad "
                          "Gateway</h1></center>\n<hr><center>nginx/1.22.1</center>\n</body>\n</html>");
}

// Used for the shot's name: "LM Studio" in state "busy" ends up as "settings-ai-lm-studio-busy".
QString slug(QString provider) {
    return provider.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// A shot of the AI pane, the default pane of the frame. The optional setUp runs after
// setUpProvider() and can therefore override it.
GalleryShot providerShot(const QString& provider, const QString& state,
                         const std::function<void(SettingsShotFrame&)>& prepare,
                         const std::function<void(SettingsTestbed&)>& setUp = {}) {
    return {QStringLiteral("settings-ai-%1-%2").arg(slug(provider), state),
            [provider, setUp]() -> std::unique_ptr<QWidget> {
                // Capturing by reference is enough here, because the frame calls this function
                // inside its constructor and does not keep it. The factory around it copies
                // provider and setUp, since it runs after providerShot() has returned.
                return std::make_unique<SettingsShotFrame>(provider, [&](SettingsTestbed& bed) {
                    setUpProvider(bed, provider);
                    if (setUp)
                        setUp(bed);
                });
            },
            shotSize, [prepare](QWidget& widget) {
                if (prepare)
                    prepare(frameOf(widget));
            }};
}

// The alert over the screen, drawn inside the picture: a dimmed screen and the
// alert as a panel in the middle.
class AlertOverlay : public QWidget {
public:
    explicit AlertOverlay(QWidget* parent) : QWidget(parent) {}

protected:
    // Black at alpha 90 of 255 darkens the screen below by about 35 percent and leaves it
    // readable.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90)); }
};

using BedSetUp = std::function<void(SettingsTestbed&)>;
using FramePrepare = std::function<void(SettingsShotFrame&)>;

// The provider is OpenAI, but setUpProvider() is not run, so a shot that needs a key sets it in
// its own setUp, as withKey does below.
GalleryShot paneShot(const QString& name, SettingsPane pane, const BedSetUp& setUp, const FramePrepare& prepare = {},
                     QSize size = shotSize) {
    return {QStringLiteral("settings-%1").arg(name),
            [setUp, pane]() -> std::unique_ptr<QWidget> {
                return std::make_unique<SettingsShotFrame>(QStringLiteral("OpenAI"), setUp, pane);
            },
            size, [prepare](QWidget& widget) {
                if (prepare)
                    prepare(frameOf(widget));
            }};
}

// Used both as a set-up by itself and as the last step of the "locked" set-ups, after any restart
// of the recording manager.
void recording(SettingsTestbed& bed) {
    bed.isRecording = true;
}

// The Whisper engine with the model "whisper-base" selected; the recognizers
// load a model when `loads` says so (and never answer when it is empty).
BedSetUp whisper(bool onDisk, std::optional<bool> loads) {
    // loads has three meanings: empty never answers, true succeeds, and false leaves
    // whisperCreations with the fallback it already has. Everything is captured by value because
    // the set-up runs when the frame is made.
    return [onDisk, loads](SettingsTestbed& bed) {
        auto& recognizers = bed.recordings.recognizers;
        if (!loads)
            recognizers.whisperCreations.setFallback(FakeAnswer::never());
        else if (*loads)
            recognizers.whisperCreations.setFallback(FakeAnswer::success());
        // Creates the model in the folder the bed uses for "whisper-base", so the manager finds it
        // on disk.
        if (onDisk)
            FakeSpeechRecognizers::makeModel(bed.whisperModelFolder(QStringLiteral("whisper-base")));
        // Comes last: the script and the model folder have to be in place before the manager
        // starts with this engine, because a model found on disk is loaded without a click.
        bed.restartRecordingManager(QStringLiteral("Whisper (Local)"));
    };
}

// Parakeet, whose model load fails, never answers or succeeds.
BedSetUp parakeet(std::optional<bool> loads) {
    return [loads](SettingsTestbed& bed) {
        auto& recognizers = bed.recordings.recognizers;
        // Leaving the download unanswered is enough to hold the engine in its loading state, so
        // the later steps need no script.
        if (!loads) {
            recognizers.parakeetDownloads.setFallback(FakeAnswer::never());
        } else if (*loads) {
            // Download, load and creation each have a script of their own, and all three must
            // succeed for the engine to become ready. The path is only the text of the answer.
            for (auto* script : {&recognizers.parakeetDownloads, &recognizers.parakeetLoads,
                                 &recognizers.parakeetCreations})
                script->setFallback(FakeAnswer::success(QStringLiteral("/tmp/parakeet")));
        }
        // Restarted after scripting, for the same reason as in whisper().
        bed.restartRecordingManager(QStringLiteral("Parakeet (Local)"));
    };
}

// As the downloader says it for the user (the network's own words are the log's).
const QString offline = QStringLiteral("The model could not be downloaded: the connection to the download server "
                                       "failed. Check the internet connection, then try again.");

// The engine `method`, whose model load fails with `reason` where `script` answers it.
BedSetUp loadFails(FakeScript FakeSpeechRecognizers::*script, const QString& reason, const QString& method,
                   bool whisperOnDisk = false) {
    // script is a pointer to a member, since no bed exists yet when the shot is listed; it is
    // applied to the recognizers of the bed that the frame later makes. The copies made by [=]
    // keep the reason and the method name until then.
    return [=](SettingsTestbed& bed) {
        (bed.recordings.recognizers.*script).setFallback(FakeAnswer::failed(reason));
        // Only the Whisper shot asks for this: without the model on disk no load would start, and
        // there would be no failure to show.
        if (whisperOnDisk)
            FakeSpeechRecognizers::makeModel(bed.whisperModelFolder(QStringLiteral("whisper-base")));
        bed.restartRecordingManager(method);
    };
}

// The button is looked up by its object name and used without a test for null, so call this only
// where the pane offers the download, as it does for a Whisper model that is not on disk.
void clickDownload(SettingsShotFrame& frame) {
    frame.view().findChild<QAbstractButton*>(QStringLiteral("downloadModelButton"))->click();
}

// Makes 30 shots, pane by pane in the order general, recording, transcription, prompt and
// advanced.
std::vector<GalleryShot> paneShots() {
    std::vector<GalleryShot> list;
    // Does nothing to the bed, so the pane appears with the settings the bed starts with.
    const BedSetUp idle = [](SettingsTestbed&) {};
    list.push_back(paneShot(QStringLiteral("general-idle"), SettingsPane::general, idle));
    // Detection as a whole is on while the Teams entry is stored as off, so the pane shows the two
    // kinds of switch in different positions.
    list.push_back(paneShot(QStringLiteral("general-detection-on"), SettingsPane::general, [](SettingsTestbed& bed) {
        bed.defaults().set(QStringLiteral("detectTeamsMeetings"), false);
        bed.detection->isEnabled = true;
    }));
    list.push_back(paneShot(QStringLiteral("general-recording"), SettingsPane::general, recording));
    // On a desktop that does not tell which window is in front (Wayland).
    list.push_back(paneShot(QStringLiteral("general-without-front-window"), SettingsPane::general,
                            [](SettingsTestbed& bed) { bed.workspace.frontmostReadable = false; }));

    list.push_back(paneShot(QStringLiteral("recording-idle"), SettingsPane::recording, idle));
    // Both values are stored before the view is built, and the recording flag is set on top of
    // them.
    list.push_back(paneShot(QStringLiteral("recording-recording"), SettingsPane::recording, [](SettingsTestbed& bed) {
        bed.defaults().set(QStringLiteral("chunkDurationSeconds"), 60);
        bed.defaults().set(QStringLiteral("editor.markdownDebounceSeconds"), 0.15);
        recording(bed);
    }));

    // The key goes in before the restart, so the manager starts on "OpenAI API" with a key already
    // there.
    const auto withKey = [](SettingsTestbed& bed) {
        bed.openAI->m_apiKey = sampleKey;
        bed.restartRecordingManager(QStringLiteral("OpenAI API"));
    };
    list.push_back(paneShot(QStringLiteral("transcription-openai-idle"), SettingsPane::transcription, withKey));
    // The refusal is applied to the finished view's checks, with the same text the AI pane uses
    // for a failed OpenAI key.
    list.push_back(paneShot(QStringLiteral("transcription-openai-tested"), SettingsPane::transcription, withKey,
                            [](SettingsShotFrame& frame) {
                                frame.view().providerChecks().applyTranscriptionKeyTestResult(
                                    false, failureLine(QStringLiteral("OpenAI")));
                            }));
    list.push_back(paneShot(QStringLiteral("transcription-openai-locked"), SettingsPane::transcription,
                            [withKey](SettingsTestbed& bed) {
                                withKey(bed);
                                recording(bed);
                            }));

    // No load runs and none has failed (a failed one shows below).
    const auto noLoadRunning = [](SettingsShotFrame& frame) {
        // Cleared in the preparation, after the manager was restarted by the set-up. It serves two
        // shots whose recognizers never answer: without a model on disk the pane offers the
        // download, with one it shows the model as downloaded.
        frame.bed().recordingManager->isTranscriptionModelLoading = false;
    };
    list.push_back(paneShot(QStringLiteral("transcription-whisper-needs-download"), SettingsPane::transcription,
                            whisper(false, std::nullopt), noLoadRunning));
    // The click creates the download request that value(0) then picks up, so the order of the two
    // calls is fixed. Progress is reported as a fraction, 0.4267 being 42.67 percent, and no
    // completion follows, so the download stays under way.
    list.push_back(paneShot(QStringLiteral("transcription-whisper-downloading"), SettingsPane::transcription,
                            whisper(false, false), [](SettingsShotFrame& frame) {
                                clickDownload(frame);
                                frame.bed().recordings.recognizers.whisperDownloadRequests().value(0).progress(0.4267);
                            }));
    // Same start as the shot before, but the request is completed with an error instead of
    // reporting progress.
    list.push_back(paneShot(QStringLiteral("transcription-whisper-failed"), SettingsPane::transcription,
                            whisper(false, false), [](SettingsShotFrame& frame) {
                                clickDownload(frame);
                                frame.bed().recordings.recognizers.whisperDownloadRequests().value(0).completion(
                                    Error{QStringLiteral("SpeechRecognizers"), 13,
                                          QStringLiteral("The model could not be downloaded: the download server did "
                                                         "not send it. Try again later.")});
                            }));
    // The service's own load failed on a damaged file: said in plain words, with
    // Download Again. A model not on disk is not loaded until "Download Model"
    // is pressed, so it has no load to fail.
    list.push_back(paneShot(QStringLiteral("transcription-whisper-load-failed-on-disk"), SettingsPane::transcription,
                            loadFails(&FakeSpeechRecognizers::whisperCreations,
                                      QStringLiteral("base-encoder.int8.onnx could not be read: the file is truncated."),
                                      QStringLiteral("Whisper (Local)"), true)));
    // The model is on disk, so the load starts by itself, and as it never answers the pane stays
    // at preparing.
    list.push_back(paneShot(QStringLiteral("transcription-whisper-preparing"), SettingsPane::transcription,
                            whisper(true, std::nullopt)));
    list.push_back(paneShot(QStringLiteral("transcription-whisper-ready"), SettingsPane::transcription,
                            whisper(true, true)));
    // Sets the loaded flag while the load that never answers is still open, which gives the
    // combination of ready and loading at once.
    list.push_back(paneShot(QStringLiteral("transcription-whisper-ready-and-loading"), SettingsPane::transcription,
                            whisper(true, std::nullopt), [](SettingsShotFrame& frame) {
                                frame.bed().recordingManager->transcriptionModelLoaded = true;
                            }));
    // On disk, but neither loaded nor loading: the load that never answers leaves the first flag
    // alone and noLoadRunning clears the second.
    list.push_back(paneShot(QStringLiteral("transcription-whisper-downloaded"), SettingsPane::transcription,
                            whisper(true, std::nullopt), noLoadRunning));
    list.push_back(paneShot(QStringLiteral("transcription-whisper-locked"), SettingsPane::transcription,
                            [](SettingsTestbed& bed) {
                                // whisper() only returns a set-up, so it is called at once with
                                // the bed; the recording flag follows after the restart inside it.
                                whisper(true, true)(bed);
                                recording(bed);
                            }));
    // Offline: the download failed and says why.
    list.push_back(paneShot(QStringLiteral("transcription-parakeet-failed"), SettingsPane::transcription,
                            loadFails(&FakeSpeechRecognizers::parakeetDownloads, offline,
                                      QStringLiteral("Parakeet (Local)"))));
    // Held by the unanswered download, where the ready shot below has all three steps succeed.
    list.push_back(paneShot(QStringLiteral("transcription-parakeet-loading"), SettingsPane::transcription,
                            parakeet(std::nullopt)));
    list.push_back(paneShot(QStringLiteral("transcription-parakeet-ready"), SettingsPane::transcription,
                            parakeet(true)));
    list.push_back(paneShot(QStringLiteral("transcription-parakeet-locked"), SettingsPane::transcription,
                            [](SettingsTestbed& bed) {
                                parakeet(true)(bed);
                                recording(bed);
                            }));

    list.push_back(paneShot(QStringLiteral("prompt-builtin"), SettingsPane::prompt, idle));
    // The placeholders in double braces are stored as they stand, since the pane shows the
    // prompt's text and not a filled-in one.
    const auto custom = [](SettingsTestbed& bed) {
        bed.defaults().set(QStringLiteral("defaultSystemPrompt"),
                           QStringLiteral("Summarise {{meeting_title}} ({{date}}, {{duration}}).\n\n"
                                          "List decisions first, then action items with owners.\n\n"
                                          "Transcript:\n{{transcript}}\n\nMy notes:\n{{user_notes}}\n"));
    };
    list.push_back(paneShot(QStringLiteral("prompt-custom"), SettingsPane::prompt, custom));
    list.push_back(paneShot(QStringLiteral("prompt-locked"), SettingsPane::prompt, [custom](SettingsTestbed& bed) {
        custom(bed);
        recording(bed);
    }));
    // At 760 instead of 1100 wide, with the height unchanged, this shows how the prompt pane
    // wraps. The empty braces stand for the preparation, which has to be passed to reach the size.
    list.push_back(paneShot(QStringLiteral("prompt-narrow"), SettingsPane::prompt, idle, {}, QSize(760, 900)));

    // The updater's checks are switched on here; the "advanced-checks-off" shot further down uses
    // idle and leaves them as the bed has them.
    list.push_back(paneShot(QStringLiteral("advanced-idle"), SettingsPane::advanced, [](SettingsTestbed& bed) {
        bed.updater->checks = true;
    }));
    // The set-up must allow checks before the view is built, because the preparation finds the
    // button by name and clicks it without testing for null.
    list.push_back(paneShot(QStringLiteral("advanced-checking"), SettingsPane::advanced,
                            [](SettingsTestbed& bed) {
                                bed.updater->checks = true;
                                bed.updater->downloads = true;
                            },
                            [](SettingsShotFrame& frame) {
                                frame.view().findChild<QAbstractButton*>(QStringLiteral("checkForUpdatesButton"))->click();
                            }));
    list.push_back(paneShot(QStringLiteral("advanced-checks-off"), SettingsPane::advanced, idle));
    list.push_back(paneShot(QStringLiteral("advanced-recording"), SettingsPane::advanced, [](SettingsTestbed& bed) {
        bed.updater->checks = true;
        // A fixed date and time keep the picture the same on each run.
        bed.updates->lastCheckedDate = QDateTime(QDate(2025, 3, 14), QTime(9, 41));
        recording(bed);
    }));
    return list;
}

// Gathers 58 shots: four states for each of five providers, 3 for locking and refused keyrings,
// four for OpenRouter's model validation, the 30 pane shots and the alert.
std::vector<GalleryShot> shots() {
    std::vector<GalleryShot> list;
    const QStringList providers{"OpenAI", "OpenRouter", "Apple Intelligence", "LM Studio", "Ollama"};
    for (const auto& provider : providers) {
        list.push_back(providerShot(provider, QStringLiteral("idle"), {}));
        // Sets the two flags directly and starts no test, so the busy look cannot end before the
        // picture is taken. The old result is hidden because a running test and a result would
        // otherwise show together.
        list.push_back(providerShot(provider, QStringLiteral("busy"), [](SettingsShotFrame& frame) {
            frame.view().providerChecks().isTestingAPIKey = true;
            frame.view().providerChecks().showAPIKeyTestResult = false;
        }));
        // provider is captured by value: the loop variable is gone by the time the preparation
        // runs.
        list.push_back(providerShot(provider, QStringLiteral("success"), [provider](SettingsShotFrame& frame) {
            frame.view().providerChecks().applyAPIKeyTestResult(true, successLine(provider));
        }));
        list.push_back(providerShot(provider, QStringLiteral("failure"), [provider](SettingsShotFrame& frame) {
            // The scripted server still lists three models for LM Studio, so the options are
            // emptied to fit a connection that failed.
            if (provider == QLatin1String("LM Studio"))
                frame.view().providerChecks().lmStudioModelOptions = QList<SummaryModelOption>();
            frame.view().providerChecks().applyAPIKeyTestResult(false, failureLine(provider));
        }));
    }
    // The empty braces are the preparation; the recording flag is a set-up and so is in place
    // before the view is built.
    list.push_back(providerShot(QStringLiteral("OpenAI"), QStringLiteral("locked"), {},
                                [](SettingsTestbed& bed) { bed.isRecording = true; }));
    // What the keyring refused, as the manager publishes it when no keyring runs: set once the
    // test keyring has taken the key the set-up typed, whose success would clear it.
    list.push_back(providerShot(QStringLiteral("OpenAI"), QStringLiteral("keyring-refused"),
                                [](SettingsShotFrame& frame) {
                                    auto& manager = *frame.bed().openAI;
                                    // Sends the key from setUpProvider() on its way to the test
                                    // keyring now, so that its success cannot arrive after the
                                    // failure set below.
                                    manager.savePendingChanges();
                                    bool saved = false;
                                    // The value read is ignored. The read is issued after the
                                    // save, and its answer is taken as the sign that the save is
                                    // through.
                                    KeychainManager::readInBackground(QStringLiteral("OpenAIAPIKey"), &frame,
                                                                      [&saved](std::optional<QString>) { saved = true; });
                                    // Runs the event loop in short steps so that the answer can be
                                    // delivered. Staying here until the callback has run also
                                    // keeps saved, which the callback holds by reference, alive
                                    // for it.
                                    while (!saved)
                                        Gallery::settle(10);
                                    manager.keychainFailures = {{QStringLiteral("OpenAIAPIKey"),
                                                                 KeychainFailure::Operation::save,
                                                                 KeychainFailure::Cause::noKeyring}};
                                }));
    list.push_back(providerShot(QStringLiteral("LM Studio"), QStringLiteral("keyring-refused"), {},
                                [](SettingsTestbed& bed) {
                                    // Can be set before the view exists, unlike the OpenAI case:
                                    // setUpProvider() types no key for LM Studio, so no successful
                                    // save follows to clear the failure.
                                    bed.openAI->keychainFailures = {{QStringLiteral("LMStudioAPIToken"),
                                                                     KeychainFailure::Operation::remove,
                                                                     KeychainFailure::Cause::locked}};
                                }));

    // Turns a change to the OpenRouter validation into a preparation for a whole frame. The inner
    // function is copied, as it is called only when the shot is prepared.
    const auto validation = [](const std::function<void(OpenRouterValidation&)>& state) {
        return [state](SettingsShotFrame& frame) { state(frame.view().openRouterValidation()); };
    };
    // Undoes the offline default of setUpProvider(), which has already run when this is called.
    const auto online = [](SettingsTestbed& bed) { bed.online = true; };
    list.push_back(providerShot(QStringLiteral("OpenRouter"), QStringLiteral("validating"),
                                validation([](OpenRouterValidation& v) {
                                    v.isTestingModelCompat = true;
                                    v.showModelTestResult = false;
                                }),
                                online));
    list.push_back(providerShot(QStringLiteral("OpenRouter"), QStringLiteral("model-valid"),
                                validation([](OpenRouterValidation& v) {
                                    v.applyModelValidationResult(true, QStringLiteral("Model ID is valid."));
                                }),
                                online));
    list.push_back(providerShot(QStringLiteral("OpenRouter"), QStringLiteral("model-not-found"),
                                validation([](OpenRouterValidation& v) {
                                    v.applyModelValidationResult(false, QStringLiteral("Model ID not found on OpenRouter."));
                                }),
                                online));
    // Passes no set-up, so the bed stays offline, and the rejection names the missing valid key
    // instead of an unknown model.
    list.push_back(providerShot(QStringLiteral("OpenRouter"), QStringLiteral("model-rejected-offline"),
                                validation([](OpenRouterValidation& v) {
                                    v.applyModelValidationResult(
                                        false, QStringLiteral("Error: Enter a valid OpenRouter API key to validate "
                                                              "model IDs."));
                                })));

    for (auto& shot : paneShots())
        list.push_back(std::move(shot));

    // Written out by hand because the alert has to be placed inside the frame. The nullptr becomes
    // an empty function that the frame skips, so the bed stays as constructed.
    list.push_back({QStringLiteral("settings-reset-prompt-alert"),
                    []() -> std::unique_ptr<QWidget> {
                        return std::make_unique<SettingsShotFrame>(QStringLiteral("OpenAI"), nullptr);
                    },
                    shotSize,
                    [](QWidget& widget) {
                        auto& frame = frameOf(widget);
                        frame.view().setSelectedPane(SettingsPane::prompt);
                        // A child of the frame and created after the view, so it lies on top of
                        // it. The frame's resizeEvent() moves only the view, which is why the
                        // overlay gets its size here, from the frame as it is now.
                        auto* overlay = new AlertOverlay(&frame);
                        overlay->setGeometry(frame.rect());
                        // Needed because a child added to a parent that is already visible stays
                        // hidden until it is shown.
                        overlay->show();
                        auto* alert = PromptResetConfirmation::make(frame.bed().defaults(), overlay);
                        // A message box is a window of its own by default and would not be part of
                        // the frame's picture; as a plain widget it is drawn inside the overlay.
                        alert->setWindowFlags(Qt::Widget);
                        // A child widget does not paint its own background by default, so the
                        // dimmed screen would show through the alert.
                        alert->setAutoFillBackground(true);
                        // Shown first: the alert sizes itself as it would as a window.
                        alert->show();
                        // Centred across, and with a third of the free height above it. On an 1100
                        // x 900 overlay an alert of 400 x 150 would go to x = 350 and y = 250.
                        alert->move((overlay->width() - alert->width()) / 2, (overlay->height() - alert->height()) / 3);
                    }});
    return list;
}

} // namespace

// Placed after the unnamed namespace, whose shots() is a different function from the one the
// onboarding shots define under the same name.
BQ_GALLERY_SHOTS(shots);

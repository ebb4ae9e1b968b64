#include "Gallery.h"

#include "ui/settings/SettingsTestbed.h"

#include "ui/settings/OpenRouterValidation.h"
#include "ui/settings/PromptResetConfirmation.h"
#include "ui/settings/ProviderChecks.h"

#include "ui/components/Color.h"

#include <QMessageBox>
#include <QPainter>

namespace {

// A settings screen over its own test bed (temporary home, test keyring, local
// server), which it outlives by nothing: the screen goes first.
class SettingsShotFrame : public QWidget {
public:
    SettingsShotFrame(const QString& provider, const std::function<void(SettingsTestbed&)>& setUp)
        : m_bed(std::make_unique<SettingsTestbed>(provider)) {
        if (setUp)
            setUp(*m_bed);
        m_view = new SettingsView(*m_bed->recordingManager, this, m_bed->services());
        m_view->setSelectedPane(SettingsPane::ai);
    }
    ~SettingsShotFrame() override { delete m_view; }

    SettingsTestbed& bed() { return *m_bed; }
    SettingsView& view() { return *m_view; }

protected:
    void resizeEvent(QResizeEvent*) override { m_view->setGeometry(rect()); }

private:
    std::unique_ptr<SettingsTestbed> m_bed;
    SettingsView* m_view;
};

SettingsShotFrame& frameOf(QWidget& widget) {
    return static_cast<SettingsShotFrame&>(widget);
}

const QSize shotSize(1100, 900);

const QString sampleKey = QStringLiteral("sk-proj-0123456789abcdefghijklmnop");

// Each provider set up as a user would have it.
void setUpProvider(SettingsTestbed& bed, const QString& provider) {
    if (provider == QLatin1String("OpenAI"))
        bed.openAI->m_apiKey = sampleKey;
    if (provider == QLatin1String("OpenRouter")) {
        bed.openAI->openRouterApiKey = QStringLiteral("sk-or-v1-0123456789abcdef");
        bed.openAI->openRouterModelName = QStringLiteral("google/gemini-2.0-flash-lite-001");
        bed.online = false;
    }
    if (provider == QLatin1String("LM Studio"))
        bed.server.script("/api/v1/models",
                          FakeOpenAIServer::json(R"({"models":[)"
                                                 R"({"type":"llm","key":"qwen2.5-7b-instruct","display_name":"Qwen2.5 7B Instruct"},)"
                                                 R"({"type":"llm","key":"llama-3.2-3b","display_name":"Llama 3.2 3B"},)"
                                                 R"({"type":"llm","key":"mistral-nemo","display_name":"Mistral Nemo"}]})"));
    if (provider == QLatin1String("Ollama"))
        bed.openAI->ollamaModelName = QStringLiteral("llama3.2");
}

QString successLine(const QString& provider) {
    if (provider == QLatin1String("Apple Intelligence"))
        return QStringLiteral("Apple Intelligence is ready.");
    if (provider == QLatin1String("Ollama"))
        return QStringLiteral("Connected successfully. Found 4 models.");
    if (provider == QLatin1String("LM Studio"))
        return QStringLiteral("Connected to LM Studio. Found 3 downloaded chat models.");
    return QStringLiteral("API key looks valid.");
}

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

QString slug(QString provider) {
    return provider.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

GalleryShot providerShot(const QString& provider, const QString& state,
                         const std::function<void(SettingsShotFrame&)>& prepare,
                         const std::function<void(SettingsTestbed&)>& setUp = {}) {
    return {QStringLiteral("settings-ai-%1-%2").arg(slug(provider), state),
            [provider, setUp]() -> std::unique_ptr<QWidget> {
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
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90)); }
};

std::vector<GalleryShot> shots() {
    std::vector<GalleryShot> list;
    const QStringList providers{"OpenAI", "OpenRouter", "Apple Intelligence", "LM Studio", "Ollama"};
    for (const auto& provider : providers) {
        list.push_back(providerShot(provider, QStringLiteral("idle"), {}));
        list.push_back(providerShot(provider, QStringLiteral("busy"), [](SettingsShotFrame& frame) {
            frame.view().providerChecks().isTestingAPIKey = true;
            frame.view().providerChecks().showAPIKeyTestResult = false;
        }));
        list.push_back(providerShot(provider, QStringLiteral("success"), [provider](SettingsShotFrame& frame) {
            frame.view().providerChecks().applyAPIKeyTestResult(true, successLine(provider));
        }));
        list.push_back(providerShot(provider, QStringLiteral("failure"), [provider](SettingsShotFrame& frame) {
            if (provider == QLatin1String("LM Studio"))
                frame.view().providerChecks().lmStudioModelOptions = QList<SummaryModelOption>();
            frame.view().providerChecks().applyAPIKeyTestResult(false, failureLine(provider));
        }));
    }
    list.push_back(providerShot(QStringLiteral("OpenAI"), QStringLiteral("locked"), {},
                                [](SettingsTestbed& bed) { bed.isRecording = true; }));

    const auto validation = [](const std::function<void(OpenRouterValidation&)>& state) {
        return [state](SettingsShotFrame& frame) { state(frame.view().openRouterValidation()); };
    };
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
    list.push_back(providerShot(QStringLiteral("OpenRouter"), QStringLiteral("model-rejected-offline"),
                                validation([](OpenRouterValidation& v) {
                                    v.applyModelValidationResult(
                                        false, QStringLiteral("Error: Enter a valid OpenRouter API key to validate "
                                                              "model IDs."));
                                })));

    list.push_back({QStringLiteral("settings-transcription-locked"),
                    []() -> std::unique_ptr<QWidget> {
                        return std::make_unique<SettingsShotFrame>(QStringLiteral("OpenAI"), [](SettingsTestbed& bed) {
                            bed.isRecording = true;
                        });
                    },
                    shotSize, [](QWidget& widget) { frameOf(widget).view().setSelectedPane(SettingsPane::transcription); }});

    list.push_back({QStringLiteral("settings-reset-prompt-alert"),
                    []() -> std::unique_ptr<QWidget> {
                        return std::make_unique<SettingsShotFrame>(QStringLiteral("OpenAI"), nullptr);
                    },
                    shotSize,
                    [](QWidget& widget) {
                        auto& frame = frameOf(widget);
                        frame.view().setSelectedPane(SettingsPane::prompt);
                        auto* overlay = new AlertOverlay(&frame);
                        overlay->setGeometry(frame.rect());
                        overlay->show();
                        auto* alert = PromptResetConfirmation::make(frame.bed().defaults(), overlay);
                        alert->setWindowFlags(Qt::Widget);
                        alert->setAutoFillBackground(true);
                        // Shown first: the alert sizes itself as it would as a window.
                        alert->show();
                        alert->move((overlay->width() - alert->width()) / 2, (overlay->height() - alert->height()) / 3);
                    }});
    return list;
}

} // namespace

BQ_GALLERY_SHOTS(shots);

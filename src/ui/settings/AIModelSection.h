#pragma once

#include "SettingsSection.h"

#include "ai/SummaryModelOption.h"

#include <QList>

class ActivitySpinner;
class ConnectivityMonitor;
class NotificationCenter;
class OpenAIManager;
class OpenRouterValidation;
class ProviderChecks;
class QComboBox;
class QLabel;
class QLineEdit;
class SettingsResultView;
template <class T> class Published;

// The AI pane's "Model" section: OpenAI's fixed list, the models LM Studio
// reported, a model id for OpenRouter (with its check's progress and outcome)
// and Ollama, and nothing to choose for the on-device model. Pickers are
// refilled with their signals blocked, so refilling never writes a setting.
class AIModelSection : public SettingsSection {
    Q_OBJECT
public:
    AIModelSection(OpenAIManager& manager, ProviderChecks& providerChecks, OpenRouterValidation& validation,
                   ConnectivityMonitor& connectivity, NotificationCenter& center, QWidget* parent = nullptr);

    // Shows the current provider's choice; the pane calls it after every change.
    void refresh();

    // The LM Studio model the picker shows: the stored one when offered, else the first offered.
    QString lmStudioModelSelection() const;

private:
    void buildOpenAIPicker();
    void refreshLMStudioPicker();
    QString modelNote() const;
    // The selected provider's typed model name; null when its model is not typed.
    Published<QString>* typedModelName() const;

    OpenAIManager& m_manager;
    ProviderChecks& m_providerChecks;
    OpenRouterValidation& m_validation;
    ConnectivityMonitor& m_connectivity;
    NotificationCenter& m_center;

    QWidget* m_openAIRow;
    QComboBox* m_openAIPicker;
    QWidget* m_lmStudioRow;
    QComboBox* m_lmStudioPicker;
    QList<SummaryModelOption> m_shownLMStudioOptions;
    QWidget* m_modelNameRow;
    QLineEdit* m_modelNameField;
    QWidget* m_validatingRow;
    ActivitySpinner* m_spinner;
    SettingsResultView* m_validationResult;
    QLabel* m_note;
};

#pragma once

#include "QueuedRefresh.h"

#include "platform/Published.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AIModelSection;
class ConnectivityMonitor;
class NoticeBanner;
class NotificationCenter;
class OnDeviceLanguageModel;
class OpenAIManager;
class OpenRouterValidation;
class ProviderChecks;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsLockNotice;
class SettingsResultView;
class SettingsSection;
enum class APIProvider;

// The settings' AI pane: the provider for notes and titles, the local servers'
// addresses, the credentials with their test and "Clear", and the model. Every
// value it edits belongs to the OpenAIManager, which stores it; the pane only
// shows the checks' state and what the keyring refused to save or delete for
// the selected provider, until the user dismisses it or a later write succeeds.
// While a recording runs it shows the lock notice and none of its controls
// responds. Main thread only.
class AIPane : public QWidget {
    Q_OBJECT
public:
    struct Collaborators {
        OpenAIManager& manager;
        ProviderChecks& providerChecks;
        OpenRouterValidation& openRouterValidation;
        ConnectivityMonitor& connectivity;
        Published<bool>& isRecording;
        NotificationCenter& center;
        const OnDeviceLanguageModel& onDeviceModel;
        // Whether LM Studio is installed or running; asked on a worker thread.
        std::function<bool()> isLMStudioInstalled;
    };

    explicit AIPane(Collaborators collaborators, QWidget* parent = nullptr);
    ~AIPane() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void connectControls();
    void refresh();
    void lookUpLMStudio();

    QString credentialValue() const;
    bool isTestInputMissing() const;
    void selectProvider(APIProvider provider);
    void setBaseURL(const QString& text);
    void setCredential(const QString& text);
    void clearProviderCredential();

    Collaborators m_services;
    std::vector<Subscription> m_subscriptions;
    QueuedRefresh m_refresh{this, [this] { refresh(); }};
    std::optional<bool> m_isLMStudioInstalled;

    SettingsLockNotice* m_lockNotice = nullptr;
    QWidget* m_sections = nullptr;
    SettingsSection* m_providerSection = nullptr;
    QComboBox* m_providerPicker = nullptr;
    SettingsSection* m_serverSection = nullptr;
    QLineEdit* m_baseURLField = nullptr;
    QLabel* m_baseURLHelp = nullptr;
    SettingsSection* m_credentialsSection = nullptr;
    QWidget* m_credentialRow = nullptr;
    QLabel* m_credentialTitle = nullptr;
    QLineEdit* m_credentialField = nullptr;
    QPushButton* m_testButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    SettingsResultView* m_testResult = nullptr;
    NoticeBanner* m_keychainFailures = nullptr;
    AIModelSection* m_modelSection = nullptr;
};

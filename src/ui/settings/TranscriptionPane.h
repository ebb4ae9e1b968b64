#pragma once

#include "QueuedRefresh.h"

#include "platform/Published.h"

#include <QWidget>

#include <optional>
#include <vector>

class NotificationCenter;
class OpenAIManager;
class ProviderChecks;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordingManager;
class SettingsLockNotice;
class SettingsResultView;
class SettingsSection;
class WhisperModelStatusCard;

// The settings' transcription pane: the engine, and for it the local Whisper
// model with its download and load state, the Parakeet model's state, or the
// OpenAI key (the same key as the AI pane's) with its test. Everything it
// edits belongs to the recording manager and the provider settings. While a
// recording runs it shows the lock notice and none of its controls responds.
// Main thread only.
class TranscriptionPane : public QWidget {
    Q_OBJECT
public:
    struct Collaborators {
        RecordingManager& recordingManager;
        OpenAIManager& openAIManager;
        ProviderChecks& providerChecks;
        Published<bool>& isRecording;
        NotificationCenter& center;
    };

    explicit TranscriptionPane(Collaborators collaborators, QWidget* parent = nullptr);
    ~TranscriptionPane() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildWhisperSection(QWidget* parent);
    void buildParakeetSection(QWidget* parent);
    void buildCredentialsSection(QWidget* parent);
    void connectControls();
    void refresh();
    void refreshWhisper();

    void chooseEngine(int index);
    void chooseWhisperModel(int index);
    void downloadSelectedWhisperModel();
    void downloadFailed(const QString& reason);
    void setKey(const QString& key);
    void clearKey();

    Collaborators m_services;
    QueuedRefresh m_refresh{this, [this] { refresh(); }};
    std::vector<Subscription> m_subscriptions;
    // The selected model's download the card shows running, until it ends.
    std::optional<QString> m_watchedDownload;
    QString m_downloadFailure;

    SettingsLockNotice* m_lockNotice = nullptr;
    QWidget* m_sections = nullptr;
    SettingsSection* m_engineSection = nullptr;
    QComboBox* m_enginePicker = nullptr;
    SettingsSection* m_whisperSection = nullptr;
    QComboBox* m_modelPicker = nullptr;
    QLabel* m_modelDetail = nullptr;
    WhisperModelStatusCard* m_card = nullptr;
    SettingsSection* m_parakeetSection = nullptr;
    QLabel* m_parakeetSymbol = nullptr;
    QLabel* m_parakeetStatus = nullptr;
    // Why the model's last load failed, and what to do: wrapped, never cut short.
    QLabel* m_parakeetFailure = nullptr;
    // Shown with the failure: downloads and loads the model again.
    QPushButton* m_parakeetRetry = nullptr;
    QLabel* m_parakeetDownloadCallout = nullptr;
    SettingsSection* m_credentialsSection = nullptr;
    QLineEdit* m_keyField = nullptr;
    QPushButton* m_testButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    SettingsResultView* m_testResult = nullptr;
    SettingsSection* m_requirementsSection = nullptr;
};

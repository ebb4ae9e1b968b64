#pragma once

#include "SettingsPane.h"
#include "SettingsServices.h"

#include "platform/Subscription.h"

#include <QWidget>

#include <memory>

class ConnectivityMonitor;
class MeetingDetectionViewModel;
class OpenRouterModelCatalog;
class OpenRouterValidation;
class ProviderChecks;
class ProviderConnectionTester;
class QStackedWidget;
class RecordingManager;
class SettingsPaneSidebar;
class SettingsReactions;

// The settings screen: the pane sidebar and the selected pane. The application
// creates it when the Settings tab is entered and destroys it when the tab is
// left; what it owns (the network monitor, the checks and their results, the
// OpenRouter catalogue) lives as long as it does, and destroying it cancels
// every waiting or running check.
//
// When it comes on screen it opens a pane requested through
// SettingsPanes::requestedSettingsPaneKey, repairs the recording pane's stored choices,
// refreshes the local models' state and the updater's switches, and checks the
// OpenRouter model and LM Studio. It follows later requests
// (the stored request and "SettingsPaneRequested") while shown. Main
// thread only.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(RecordingManager& recordingManager, QWidget* parent, SettingsServices services);
    ~SettingsView() override;

    SettingsPane selectedPane() const { return m_selectedPane; }
    void setSelectedPane(SettingsPane pane);

    // Asks whether to restore the built-in summary prompt (the prompt pane's
    // "Reset to Default"); returns at once, the alert stays open until answered.
    void confirmPromptReset();

    ProviderChecks& providerChecks() const { return *m_providerChecks; }
    OpenRouterValidation& openRouterValidation() const { return *m_openRouterValidation; }
    ConnectivityMonitor& connectivityMonitor() const { return *m_connectivityMonitor; }
    OpenRouterModelCatalog& openRouterModelCatalog() const { return *m_catalog; }
    SettingsPaneSidebar& sidebar() const { return *m_sidebar; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildShell();
    QWidget* makePane(SettingsPane pane);
    void applyRequestedPane();

    RecordingManager& m_recordingManager;
    SettingsServices m_services;
    std::unique_ptr<ConnectivityMonitor> m_connectivityMonitor;
    std::unique_ptr<OpenRouterModelCatalog> m_catalog;
    std::unique_ptr<ProviderConnectionTester> m_tester;
    std::unique_ptr<ProviderChecks> m_providerChecks;
    std::unique_ptr<OpenRouterValidation> m_openRouterValidation;
    std::unique_ptr<SettingsReactions> m_reactions;
    std::unique_ptr<MeetingDetectionViewModel> m_meetingDetection;
    Subscription m_paneRequests;

    SettingsPane m_selectedPane = SettingsPane::general;
    SettingsPaneSidebar* m_sidebar = nullptr;
    QStackedWidget* m_pages = nullptr;
};

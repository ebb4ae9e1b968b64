#pragma once

#include "QueuedRefresh.h"

#include "platform/Subscription.h"

#include <QWidget>

#include <chrono>

class QLabel;
class QPushButton;
class QTimer;
class SettingsToggle;
class UpdateManager;

// The settings' advanced pane: the "Updates" section with the version, when
// the user last checked, the check button (busy for 2 s after a click, and
// disabled while the updater cannot start a check) and the two automatic
// switches: turning checks off turns downloads off, turning downloads on turns
// checks on. Main thread only.
class AdvancedPane : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds checkingDuration{2000};

    explicit AdvancedPane(UpdateManager& updateManager, QWidget* parent = nullptr);

    bool isCheckingForUpdates() const { return m_isCheckingForUpdates; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void checkForUpdates();
    void refresh();

    UpdateManager& m_updateManager;
    bool m_isCheckingForUpdates = false;
    QueuedRefresh m_refresh{this, [this] { refresh(); }};
    Subscription m_changes;
    // The updater does not say when it becomes busy or free: asked while shown.
    QTimer* m_updaterPoll;

    QLabel* m_version;
    QLabel* m_lastChecked;
    QPushButton* m_checkButton;
    SettingsToggle* m_automaticChecks;
    SettingsToggle* m_automaticDownloads;
};

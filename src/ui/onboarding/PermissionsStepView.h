#pragma once

#include "PermissionStatusLine.h"
#include "ScheduledRefresh.h"

#include "platform/SingleShotTimer.h"
#include "platform/Subscription.h"

#include <QWidget>

#include <functional>

class AppButton;
class DesktopSettingsPanel;
class MicrophoneAuthorization;
class PermissionItem;
class PermissionsManager;
class QLabel;
class SymbolLabel;

// The permissions step: whether the microphone and system audio can be
// recorded, each requested with a click on its row, with a line that sums
// them up and a way to the desktop's sound settings while one is missing.
// The truth is the coordinator's permissions manager; the step keeps only
// whether a request of its own is running. While on screen and not both
// granted it refreshes the permissions every second, one refresh at a time
// (the manager itself refreshes whenever the application becomes active).
class PermissionsStepView : public QWidget {
    Q_OBJECT
public:
    static constexpr int pollIntervalMs = 1000;

    // `timers` run the wait between refreshes.
    PermissionsStepView(PermissionsManager& permissionsManager, const MicrophoneAuthorization& microphone,
                        const DesktopSettingsPanel& soundSettings,
                        const SingleShotTimer::Factory& timers = SingleShotTimer::system(),
                        QWidget* parent = nullptr);
    ~PermissionsStepView() override;

    PermissionItem* microphoneRow() const { return m_microphoneRow; }
    PermissionItem* systemAudioRow() const { return m_systemAudioRow; }
    QString statusText() const;
    PermissionStatusLine::Kind statusKind() const;
    bool showsOpenSettings() const;
    AppButton* openSettingsButton() const { return m_openSettings; }

signals:
    // Both permissions are granted while a row held the keyboard: the step
    // has nothing left to press, and the keyboard goes on to the footer.
    void keyboardDone();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void requestMicrophone();
    void requestSystemAudio();
    // Marks the row as requesting until the manager answers.
    void request(bool PermissionsStepView::*isRequesting, void (PermissionsManager::*ask)(std::function<void(bool)>));
    void poll();
    void refresh();
    PermissionStatusLine::Facts facts() const;
    bool bothGranted() const;
    // A granted row that holds the keyboard hands it to the row still to grant.
    void handKeyboardOn();

    PermissionsManager& m_permissionsManager;
    const MicrophoneAuthorization& m_microphone;
    const DesktopSettingsPanel& m_soundSettings;
    // Looked up once: the desktop does not install a settings panel while the step is up.
    bool m_canOpenSoundSettings;
    bool m_isRequestingMic = false;
    bool m_isRequestingSystemAudio = false;
    int m_pollChecksRunning = 0;
    PermissionItem* m_microphoneRow;
    PermissionItem* m_systemAudioRow;
    QWidget* m_statusLine;
    SymbolLabel* m_statusSymbol;
    QLabel* m_statusText;
    AppButton* m_openSettings;
    SingleShotTimer* m_poll;
    ScheduledRefresh m_refresh;
    Subscription m_changes;
};

#pragma once

#include "platform/Subscription.h"
#include "ui/components/Mirrored.h"

#include <QObject>

#include <functional>
#include <vector>

class MeetingsViewModel;
class NavigationState;
class NotificationCenter;
class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class RecordingManager;
class RecordingViewModel;
class UserDefaults;

// The menu bar: "BrindleQuorum" (Settings..., Quit), "File" (Quick Note),
// "Meeting" (Select All, Open, Delete), "Go" (Back, Forward) and "Recording"
// (Start, Stop, Toggle Transcript, Generate Notes), with Ctrl shortcuts and an
// underlined letter on every menu and item; Alt, Alt with a menu's letter and
// F10 reach the menus from the keyboard. Items post their command-bus names or
// call the request they stand for; the enabled states follow the state they
// depend on (Stop: a meeting records, paused or not; Toggle Transcript: a
// meeting records or is being finished, or a stored meeting's screen is shown).
//
// Main thread only.
class AppMenus : public QObject {
    Q_OBJECT
public:
    struct Services {
        NavigationState& navigationState;
        RecordingManager& recordingManager;
        RecordingViewModel& session;
        MeetingsViewModel& viewModel;
        NotificationCenter& commandBus;
        // Where a settings pane is asked for.
        UserDefaults& defaults;
        // Shows the main window and brings it to the front.
        std::function<void()> openMainWindow;
        // Ends the application as closing its window does.
        std::function<void()> quit;
    };

    AppMenus(QMenuBar& menuBar, Services services, QObject* parent = nullptr);
    ~AppMenus() override;

    // The item with this text (as shown, without its underline: "Quick Note"), for tests.
    QAction* action(const QString& text) const;

private:
    QAction* add(QMenu* menu, const QString& text, const QKeySequence& shortcut, std::function<void()> run);
    void post(const QString& name) const;
    void quickNote();
    void openSettings();
    void refreshQuickNote();
    void refreshMeetingMenu();
    void scheduleMeetingMenuRefresh();
    void scheduleRecordingMenuRefresh();
    void refreshRecordingMenu();

    Services m_services;
    QAction* m_quickNote = nullptr;
    QAction* m_selectAll = nullptr;
    QAction* m_open = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_stop = nullptr;
    QAction* m_toggleTranscript = nullptr;
    QAction* m_generateNotes = nullptr;
    QList<QAction*> m_actions;
    Mirrored<bool> m_isRecording;
    Mirrored<bool> m_isStartingMeeting;
    Subscription m_meetingsWillChange;
    Subscription m_sessionWillChange;
    Subscription m_navigationWillChange;
    bool m_meetingMenuRefreshScheduled = false;
    bool m_recordingMenuRefreshScheduled = false;
};

#pragma once

#include "store/Note.h"
#include "ui/meeting/MeetingScreenServices.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class ActivitySpinner;
class DatabaseManager;
class MeetingsViewModel;
class NavigationState;
class QLabel;
class QStackedLayout;

// The page shown for a meeting id on the Meetings tab's path: a spinner from
// the first frame while the note is read on the database queue, then the
// meeting screen for it, or "Meeting not found" when no note could be read.
// Each time it is shown it reads the note again; a loaded meeting stays on
// screen throughout, and a read that finds nothing keeps it. The session's
// new meeting shows at once, also before its row is written (UnwrittenMeeting).
class MeetingViewLoader : public QWidget {
    Q_OBJECT
public:
    // The meeting screen is made with `meetingScreen`.
    MeetingViewLoader(const QUuid& meetingId, MeetingsViewModel& viewModel, NavigationState& navigationState,
                      DatabaseManager& databaseManager, MeetingScreenServices meetingScreen, QWidget* parent = nullptr);

    const QUuid& meetingId() const { return m_meetingId; }
    const std::optional<Note>& loadedMeeting() const { return m_loadedMeeting; }
    bool isLoading() const { return m_isLoading; }
    // The meeting screen, once a read has found the note.
    QWidget* meetingView() const { return m_meetingView; }

    void loadMeeting();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void display();

    const QUuid m_meetingId;
    MeetingsViewModel& m_viewModel;
    NavigationState& m_navigationState;
    DatabaseManager& m_databaseManager;
    const MeetingScreenServices m_meetingScreen;
    std::optional<Note> m_loadedMeeting;
    bool m_isLoading = true;
    QStackedLayout* m_pages;
    QWidget* m_spinnerPage;
    QLabel* m_notFound;
    QWidget* m_meetingView = nullptr;
};

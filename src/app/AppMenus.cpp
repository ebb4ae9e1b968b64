#include "AppMenus.h"

#include "MenuBarKeyboardStyle.h"

#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "session/RecordingViewModel.h"
#include "store/MeetingsViewModel.h"
#include "transcription/RecordingManager.h"
#include "transcription/RequestStartNewRecording.h"
#include "ui/meeting/GenerateNotesAction.h"
#include "ui/navigation/NavigationState.h"
#include "ui/settings/SettingsPane.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

AppMenus::AppMenus(QMenuBar& menuBar, Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_isRecording(m_services.recordingManager.isRecording, [this] { refreshQuickNote(); }),
      m_isStartingMeeting(m_services.session.isStartingMeeting, [this] { refreshQuickNote(); }) {
    QMenu* application = menuBar.addMenu(tr("&BrindleQuorum"));
    add(application, tr("&Settings..."), QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { openSettings(); })
        ->setMenuRole(QAction::NoRole);
    application->addSeparator();
    add(application, tr("&Quit BrindleQuorum"), QKeySequence(Qt::CTRL | Qt::Key_Q), m_services.quit)
        ->setMenuRole(QAction::NoRole);

    QMenu* file = menuBar.addMenu(tr("&File"));
    m_quickNote = add(file, tr("&Quick Note"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { quickNote(); });

    // The list decides what to open or delete; the items only ask when the list can.
    QMenu* meeting = menuBar.addMenu(tr("&Meeting"));
    MeetingsViewModel& list = m_services.viewModel;
    m_selectAll = add(meeting, tr("Select &All"), {}, [&list] {
        if (list.canSelectAll())
            list.selectAll();
    });
    m_open = add(meeting, tr("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O), [this, &list] {
        if (list.canOpenSelection())
            post(CommandNames::OpenSelectedMeetings);
    });
    m_delete = add(meeting, tr("&Delete"), {}, [this, &list] {
        if (list.canDeleteSelection())
            post(CommandNames::DeleteSelectedMeetings);
    });
    connect(meeting, &QMenu::aboutToShow, this, &AppMenus::refreshMeetingMenu);
    m_meetingsWillChange = list.subscribeWillChange([this] { scheduleMeetingMenuRefresh(); });

    QMenu* go = menuBar.addMenu(tr("&Go"));
    add(go, tr("&Back"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { post(CommandNames::GoBackCommand); });
    add(go, tr("&Forward"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
        [this] { post(CommandNames::GoForwardCommand); });

    QMenu* recording = menuBar.addMenu(tr("&Recording"));
    add(recording, tr("&Start"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { post(CommandNames::StartRecordingCommand); });
    // Stop finishes the meeting that records (paused or not): with none, there is nothing to stop.
    m_stop = add(recording, tr("St&op"), QKeySequence(Qt::CTRL | Qt::Key_S),
                 [this] { post(CommandNames::StopRecordingCommand); });
    recording->addSeparator();
    // Answered by the running meeting's transcript, or by a stored meeting's
    // screen, which shows its Transcript tab: with neither, nothing would happen, so it is off.
    m_toggleTranscript = add(recording, tr("Toggle &Transcript"), QKeySequence(Qt::CTRL | Qt::Key_T),
                             [this] { post(CommandNames::ToggleTranscriptCommand); });
    recording->addSeparator();
    // Finishes the running meeting with AI notes: the same action, enabled by
    // the same rule, as the floating bar's Generate notes.
    m_generateNotes = add(recording, tr("&Generate Notes"), QKeySequence(Qt::CTRL | Qt::Key_G),
                          [this] { GenerateNotesAction::run(m_services.session); });
    m_sessionWillChange = m_services.session.subscribeWillChange([this] { scheduleRecordingMenuRefresh(); });
    m_navigationWillChange =
        m_services.navigationState.subscribeWillChange([this] { scheduleRecordingMenuRefresh(); });

    // F10 opens the first menu, as in other desktop applications.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &menuBar);
    connect(f10, &QShortcut::activated, this, [&menuBar] {
        if (!menuBar.actions().isEmpty())
            menuBar.setActiveAction(menuBar.actions().constFirst());
    });
    // Alt alone puts the keyboard on the menu bar, its first menu highlighted;
    // Alt and a menu's underlined letter opens it.
    menuBar.setStyle(new MenuBarKeyboardStyle(menuBar));

    refreshQuickNote();
    refreshMeetingMenu();
    refreshRecordingMenu();
}

AppMenus::~AppMenus() = default;

QAction* AppMenus::add(QMenu* menu, const QString& text, const QKeySequence& shortcut, std::function<void()> run) {
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] {
        if (run)
            run();
    });
    m_actions.append(action);
    return action;
}

QAction* AppMenus::action(const QString& text) const {
    for (QAction* action : m_actions)
        if (QString(action->text()).remove(u'&') == text)
            return action;
    return nullptr;
}

void AppMenus::post(const QString& name) const {
    m_services.commandBus.post(name);
}

void AppMenus::quickNote() {
    if (m_isRecording() || m_isStartingMeeting())
        return;
    requestStartNewRecording(
        [this] {
            m_services.openMainWindow();
            m_services.navigationState.selectedSidebarItem = Sidebar::NavigationItem::meetings;
        },
        m_services.commandBus);
}

void AppMenus::openSettings() {
    m_services.openMainWindow();
    // Asked on the next turn, once the window is up; always the general pane.
    MainThread::post(this, [this] {
        requestSettingsPane(SettingsPane::general, m_services.defaults, m_services.commandBus);
    });
}

void AppMenus::refreshQuickNote() {
    m_quickNote->setEnabled(!m_isRecording() && !m_isStartingMeeting());
}

void AppMenus::scheduleMeetingMenuRefresh() {
    // The list model tells before its properties change; read them once they have.
    if (std::exchange(m_meetingMenuRefreshScheduled, true))
        return;
    MainThread::post(this, [this] {
        m_meetingMenuRefreshScheduled = false;
        refreshMeetingMenu();
    });
}

void AppMenus::scheduleRecordingMenuRefresh() {
    // The session tells before its flags change: read them once they have.
    if (std::exchange(m_recordingMenuRefreshScheduled, true))
        return;
    MainThread::post(this, [this] {
        m_recordingMenuRefreshScheduled = false;
        refreshRecordingMenu();
    });
}

void AppMenus::refreshRecordingMenu() {
    RecordingViewModel& session = m_services.session;
    m_stop->setEnabled(session.isRecording());
    // The running meeting's bar answers from its first recorded moment until its notes are written.
    const bool meetingAnswers =
        session.isRecording() || session.isWaitingForTranscription() || session.isGeneratingAISummary();
    const auto shown = m_services.navigationState.presentedMeetingID();
    m_toggleTranscript->setEnabled(meetingAnswers || (shown && shown != session.activeMeetingNoteId()));
    m_generateNotes->setEnabled(GenerateNotesAction::canRun(m_services.session));
}

void AppMenus::refreshMeetingMenu() {
    const MeetingsViewModel& list = m_services.viewModel;
    m_selectAll->setEnabled(list.canSelectAll());
    m_open->setEnabled(list.canOpenSelection());
    m_delete->setEnabled(list.canDeleteSelection());
}

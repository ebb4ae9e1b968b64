#include "MeetingsView.h"

#include "NavigationKeyFilter.h"

#include "audio/RecordingError.h"
#include "platform/CommandNames.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseNotifier.h"
#include "store/Note.h"
#include "store/MeetingsViewModel.h"
#include "transcription/RecordingManager.h"
#include "ui/components/Toast.h"
#include "ui/meetings/MeetingsListView.h"

#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>

MeetingsView::MeetingsView(Services services, QWidget* parent)
    : QWidget(parent), m_services(services),
      m_list(new MeetingsListView(m_navigation, services.viewModel, services.recordingManager,
                                  services.navigationState, services.showRecordingError, this, services.list)),
      m_stack(new QStackedLayout(this)), m_toast(new Toast(QMargins(8, 0, 8, 16), this)) {
    setObjectName(QStringLiteral("MeetingsView"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_list);
    m_pathSubscription =
        m_navigation.meetingNavigationPath.subscribe([this](const QList<QUuid>& path) { showPath(path); });
    m_listedSubscription =
        services.viewModel.meetings.subscribe([this](const QList<Note>& meetings) { selectOnceListed(meetings); });
}

void MeetingsView::selectOnceListed(const QList<Note>& meetings) {
    if (!m_selectWhenListed ||
        std::none_of(meetings.begin(), meetings.end(), [this](const Note& note) { return note.id == *m_selectWhenListed; }))
        return;
    const QUuid id = *std::exchange(m_selectWhenListed, std::nullopt);
    // On the next turn: the list holds the new rows only once this delivery is over.
    MainThread::post(this, [this, id] {
        if (m_services.navigationState.presentedMeetingID() == id)
            m_services.viewModel.selectMeeting(id);
    });
}

MeetingsView::~MeetingsView() {
    handleDisappear();
    m_pathSubscription.cancel();
    delete m_destination;
}

void MeetingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        handleAppear();
}

void MeetingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        handleDisappear();
}

void MeetingsView::handleAppear() {
    if (m_keyFilter)
        return;
    m_keyFilter = std::make_unique<NavigationKeyFilter>(m_services.list.notificationCenter);
    auto& bus = m_services.list.notificationCenter;
    // These three arrive on a later turn of the main loop, so a command posted
    // from inside the meeting screen never removes that screen under its feet.
    const auto later = [this](std::function<void(const Notification&)> handle) {
        return [this, handle = std::move(handle)](const Notification& notification) {
            MainThread::post(this, [handle, notification] { handle(notification); });
        };
    };
    m_onScreen.push_back(bus.addObserver(CommandNames::MeetingOpened, later([this](const Notification& n) {
                                             handleMeetingOpened(n.userInfo.value(CommandNames::objectKey));
                                         })));
    m_onScreen.push_back(
        bus.addObserver(CommandNames::GoBackCommand, later([this](const Notification&) { goBack(); })));
    m_onScreen.push_back(
        bus.addObserver(CommandNames::GoForwardCommand, later([this](const Notification&) { goForward(); })));

    // The action already stored is taken below; later ones when their id changes.
    const auto& stored = m_services.navigationState.pendingMeetingAction();
    m_seenActionID = stored ? std::optional(stored->id) : std::nullopt;
    m_onScreen.push_back(m_services.navigationState.pendingMeetingAction.subscribe(
        [this](const std::optional<PendingMeetingAction>& action) {
            const auto id = action ? std::optional(action->id) : std::nullopt;
            if (id == m_seenActionID)
                return;
            m_seenActionID = id;
            handlePendingMeetingActionIfNeeded(action);
        }));

    auto firstMessage = std::make_shared<bool>(true);
    m_onScreen.push_back(m_services.list.session.userFeedbackMessage.subscribe(
        [this, firstMessage](const std::optional<QString>& message) {
            if (std::exchange(*firstMessage, false))
                return;
            showFeedbackToast(message);
        }));

    // A failure stays until dismissed, or until a meeting that records shows it over:
    // a message given during that start (a switched engine) still stays.
    m_onScreen.push_back(m_services.list.session.isStartingMeeting.subscribe([this](bool starting) {
        if (starting)
            m_feedbackShownBeforeStart = m_feedbackShown;
    }));
    m_onScreen.push_back(m_services.list.session.isRecording.subscribe([this](bool recording) {
        if (recording && std::exchange(m_feedbackShownBeforeStart, std::nullopt) == m_feedbackShown)
            m_toast->dismiss();
    }));

    // A message given while a recording's stop notice is up answers to that
    // stop's cause (a full disk, say): it goes once the notice changes with the truth.
    m_onScreen.push_back(m_services.list.session.recordingStoppedMessage.subscribe(
        [this](const std::optional<QString>& notice) {
            if (m_stopNoticeAtFeedback && notice != m_stopNoticeAtFeedback) {
                m_stopNoticeAtFeedback.reset();
                m_toast->dismiss();
            }
        }));

    handlePendingMeetingActionIfNeeded(m_services.navigationState.pendingMeetingAction());
}

void MeetingsView::handleDisappear() {
    m_keyFilter.reset();
    m_onScreen.clear();
}

void MeetingsView::showPath(const QList<QUuid>& path) {
    if (path.isEmpty()) {
        m_destinationID.reset();
        delete m_destination;
        m_stack->setCurrentWidget(m_list);
        return;
    }
    const QUuid id = path.last();
    if (m_destination && m_destinationID == id)
        return;
    delete m_destination;
    m_destinationID = id;
    m_destination = m_list->makeDestination(id, this);
    m_stack->addWidget(m_destination);
    m_stack->setCurrentWidget(m_destination);
    m_toast->raise();
}

void MeetingsView::handleMeetingOpened(const QVariant& object) {
    if (object.userType() != QMetaType::QUuid)
        return;
    m_currentMeetingID = object.toUuid();
    m_forwardMeetingHistory.clear();
}

void MeetingsView::goBack() {
    if (!m_navigation.isMeetingDetailPresented())
        return;
    if (m_currentMeetingID)
        m_forwardMeetingHistory.append(*m_currentMeetingID);
    m_navigation.meetingNavigationPath = QList<QUuid>();
    m_navigation.isMeetingDetailPresented = false;
    // The keyboard left with the meeting's screen: the list takes it, on the
    // row of the meeting just left, so its keys (F2, Return) work at once.
    m_list->focusList();
}

void MeetingsView::goForward() {
    if (m_navigation.isMeetingDetailPresented() || m_forwardMeetingHistory.isEmpty())
        return;
    const QUuid id = m_forwardMeetingHistory.takeLast();
    m_currentMeetingID = id;
    m_navigation.isMeetingDetailPresented = true;
    m_navigation.meetingNavigationPath = m_navigation.meetingNavigationPath() + QList<QUuid>{id};
}

void MeetingsView::handlePendingMeetingActionIfNeeded(const std::optional<PendingMeetingAction>& action) {
    if (!action)
        return;
    // The action stays stored until its work is done; it runs on a later turn.
    MainThread::post([self = QPointer(this), action = *action] {
        if (self)
            self->handlePendingMeetingAction(action);
    });
}

void MeetingsView::handlePendingMeetingAction(const PendingMeetingAction& action) {
    // Cleared by id, so an action stored meanwhile survives; the navigation
    // state outlives this tab.
    NavigationState& navigationState = m_services.navigationState;
    const Done done = [&navigationState, id = action.id] { navigationState.clearPendingMeetingAction(id); };
    switch (action.kind) {
    case PendingMeetingAction::Kind::startRecording:
        return runStartRecording(done);
    case PendingMeetingAction::Kind::stopRecording:
        return runStopRecording(done);
    case PendingMeetingAction::Kind::openActiveMeetingNotes:
        return runOpenActiveMeetingNotes(done);
    }
}

void MeetingsView::runStartRecording(const Done& done) {
    m_services.navigationState.selectedSidebarItem = Sidebar::NavigationItem::meetings;
    RecordingViewModel& session = m_services.list.session;
    // A meeting being finished is saved first, then the new one starts.
    if (const auto active = session.activeMeetingNoteId(); active && !session.isFinishing()) {
        openMeeting(*active, true);
        // A meeting left unsaved records again from its Resume Recording; a full disk is told at once.
        if (session.holdsStoppedMeeting())
            session.tellIfNoRoomToRecord();
        return done();
    }
    // A start refused before it recorded was told by the session.
    const auto raiseRecordingError = [services = m_services, &session] {
        if (RecordingError::isOne(services.recordingManager.error()) && !session.startWasRefused())
            services.showRecordingError = true;
    };
    session.startNewMeeting([self = QPointer(this), &session, raiseRecordingError, done,
                             &navigationState = m_services.navigationState](std::optional<QUuid> id) {
        if (!id) {
            raiseRecordingError();
            return done();
        }
        // The meeting opens and records at once; its row is written when the
        // store comes to it, and the screen shows the session meanwhile.
        if (self)
            self->openMeeting(*id, true);
        session.beginRecording([self, raiseRecordingError, done, &navigationState](bool started) {
            if (!started) {
                if (self)
                    self->closeFailedStart();
                navigationState.presentedMeetingID = std::nullopt;
                raiseRecordingError();
            }
            done();
        });
    });
}

void MeetingsView::closeFailedStart() {
    m_currentMeetingID.reset();
    m_navigation.isMeetingDetailPresented = false;
    m_navigation.meetingNavigationPath = QList<QUuid>();
}

void MeetingsView::runStopRecording(const Done& done) {
    RecordingViewModel& session = m_services.list.session;
    if (!session.isRecording())
        return done();
    session.finishMeeting(false, [&notifier = m_services.list.notifier, done](bool) {
        notifier.loadNotes(false);
        done();
    });
}

void MeetingsView::runOpenActiveMeetingNotes(const Done& done) {
    const RecordingViewModel& session = m_services.list.session;
    const auto id = session.activeMeetingNoteId() ? session.activeMeetingNoteId() : session.currentSessionNoteId();
    if (id) {
        m_services.navigationState.selectedSidebarItem = Sidebar::NavigationItem::meetings;
        openMeeting(*id, true);
    }
    done();
}

void MeetingsView::openMeeting(const QUuid& id, bool focusNotes) {
    if (!m_services.viewModel.searchQuery().isEmpty())
        m_services.viewModel.search(QString());
    m_services.navigationState.presentedMeetingID = id;
    m_services.viewModel.selectMeeting(id);
    m_selectWhenListed =
        m_services.viewModel.primarySelectedMeetingID() == id ? std::nullopt : std::optional(id);
    m_currentMeetingID = id;
    m_forwardMeetingHistory.clear();
    m_navigation.isMeetingDetailPresented = true;
    m_navigation.meetingNavigationPath = QList<QUuid>{id};
    NotificationCenter& bus = m_services.list.notificationCenter;
    bus.post(CommandNames::MeetingOpened, {{CommandNames::objectKey, id}});
    if (focusNotes)
        // Late enough for the meeting screen to be there when it arrives.
        QTimer::singleShot(focusNotesDelayMs, [&bus, id] {
            bus.post(CommandNames::FocusActiveMeetingNotes, {{CommandNames::objectKey, id}});
        });
}

void MeetingsView::showFeedbackToast(const std::optional<QString>& message) {
    if (!message || message->isEmpty())
        return;
    m_toast->present(*message);
    ++m_feedbackShown;
    m_stopNoticeAtFeedback = m_services.list.session.recordingStoppedMessage();
    // Reset on the next turn: the session is still delivering this message, and
    // the same text must show again the next time it is set.
    MainThread::post(this, [this] { m_services.list.session.userFeedbackMessage = std::nullopt; });
}

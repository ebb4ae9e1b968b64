/*
 * Assembles the settings screen: it builds the checkers from the given services, creates one page
 * for each pane up front, and keeps the sidebar and the page stack on the same pane. Pane changes
 * from the sidebar, the stored request and the notification all end in setSelectedPane. Showing
 * and hiding the widget drive the refreshes and, through SettingsReactions, start and stop the
 * checks. The panes hold references to objects owned here, so the order of construction and
 * destruction matters.
 */
#include "SettingsView.h"

#include "AIPane.h"
#include "AdvancedPane.h"
#include "ConnectivityMonitor.h"
#include "GeneralPane.h"
#include "OpenRouterValidation.h"
#include "PromptPane.h"
#include "PromptResetConfirmation.h"
#include "ProviderChecks.h"
#include "RecordingPane.h"
#include "SettingsPaneSidebar.h"
#include "SettingsReactions.h"
#include "TranscriptionPane.h"

#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/MeetingDetectionViewModel.h"
#include "transcription/RecordingManager.h"
#include "ui/components/Color.h"
#include "updates/UpdateManager.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A pane's page: its content at the top, scrolling when taller than the window.
QWidget* scrollingPage(QWidget* content) {
    // Has no parent yet; the page stack takes ownership when the page is added to it.
    auto* page = new QScrollArea;
    page->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget follow the viewport's width, so the content is laid out to the window
    // and not at its own preferred size.
    page->setWidgetResizable(true);
    // No stop of its own between the pane list and the pane's first control:
    // Tab scrolls the control it reaches into view.
    page->setFocusPolicy(Qt::NoFocus);
    page->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(28, 24, 28, 28);
    layout->addWidget(content);
    layout->addStretch(1);
    // The layout is already set at this point, as QScrollArea requires: a layout added after
    // setWidget would leave the widget invisible.
    page->setWidget(inner);
    return page;
}
} // namespace

SettingsView::SettingsView(RecordingManager& recordingManager, QWidget* parent, SettingsServices services)
    : QWidget(parent), m_recordingManager(recordingManager), m_services(std::move(services)) {
    auto& manager = m_services.openAIManager;
    // The objects are built in order of need: the tester before the provider checks, the catalogue
    // and monitor before the validation, and all of the checks before the reactions, since each
    // constructor is handed a dereferenced pointer to the earlier ones.
    m_connectivityMonitor = std::make_unique<ConnectivityMonitor>(m_services.makeReachability());
    m_catalog = std::make_unique<OpenRouterModelCatalog>(m_services.openRouterCatalog);
    m_tester = std::make_unique<ProviderConnectionTester>(manager, m_services.summaryService,
                                                          m_services.onDeviceModel, m_services.providerBaseURL);
    m_providerChecks = std::make_unique<ProviderChecks>(manager, *m_tester, m_services.notificationCenter,
                                                        m_services.timers);
    m_openRouterValidation = std::make_unique<OpenRouterValidation>(
        manager, *m_catalog, *m_connectivityMonitor, m_services.notificationCenter, m_services.timers);
    m_reactions = std::make_unique<SettingsReactions>(manager, *m_connectivityMonitor, *m_providerChecks,
                                                      *m_openRouterValidation);
    // Must exist before buildShell, where the general pane is given a reference to it.
    m_meetingDetection = m_services.makeMeetingDetectionViewModel();
    setMinimumSize(720, 560);
    buildShell();

    // Connected after buildShell, because a request ends in setSelectedPane, which uses the
    // sidebar and the pages. A request stored before this point is picked up by showEvent.
    connect(&m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == SettingsPanes::requestedSettingsPaneKey)
            applyRequestedPane();
    });
    // This path carries the pane's name in the notification itself. A name of no pane is ignored,
    // and the stored request is neither read nor cleared.
    m_paneRequests = m_services.notificationCenter.addObserver(
        CommandNames::SettingsPaneRequested, [this](const Notification& notification) {
            if (auto pane = SettingsPanes::fromRawValue(notification.userInfo.value(CommandNames::objectKey).toString()))
                setSelectedPane(*pane);
        });
}

// Left to QWidget's own destructor, the child widgets would be deleted after the members of this
// class, when the objects they refer to are already gone.
SettingsView::~SettingsView() {
    // The pages observe the checks and services below; they go first.
    delete m_pages;
    delete m_sidebar;
}

void SettingsView::buildShell() {
    m_sidebar = new SettingsPaneSidebar(this);
    m_pages = new QStackedWidget(this);
    // Pages are added in the order of SettingsPanes::all(), which setSelectedPane relies on to
    // find a page by its position.
    for (const auto pane : SettingsPanes::all())
        m_pages->addWidget(scrollingPage(makePane(pane)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_pages, 1);
    connect(m_sidebar, &SettingsPaneSidebar::paneSelected, this, [this](SettingsPane pane) { setSelectedPane(pane); });
    // Brings the sidebar and the stack in line with the initial value of m_selectedPane.
    setSelectedPane(m_selectedPane);
}

// Called once for each pane while the shell is built. The pane comes back without a parent, and
// scrollingPage puts it in a layout that gives it one. References passed here must stay valid
// until the destructor deletes the pages.
QWidget* SettingsView::makePane(SettingsPane pane) {
    switch (pane) {
    case SettingsPane::general:
        return new GeneralPane(*m_meetingDetection);
    case SettingsPane::recording:
        return new RecordingPane(m_services.defaults, m_recordingManager);
    case SettingsPane::transcription:
        return new TranscriptionPane(
            TranscriptionPane::Collaborators{.recordingManager = m_recordingManager,
                                             .openAIManager = m_services.openAIManager,
                                             .providerChecks = *m_providerChecks,
                                             .isRecording = m_services.isRecording,
                                             .center = m_services.notificationCenter});
    case SettingsPane::ai:
        return new AIPane(AIPane::Collaborators{.manager = m_services.openAIManager,
                                                .providerChecks = *m_providerChecks,
                                                .openRouterValidation = *m_openRouterValidation,
                                                .connectivity = *m_connectivityMonitor,
                                                .isRecording = m_services.isRecording,
                                                .center = m_services.notificationCenter,
                                                .onDeviceModel = m_services.onDeviceModel,
                                                .isLMStudioInstalled = m_services.isLMStudioInstalled});
    case SettingsPane::prompt:
        return new PromptPane(m_services.defaults, m_services.isRecording, [this] { confirmPromptReset(); });
    // Leaves the switch for the return at the end, so the function has a result on every path.
    case SettingsPane::advanced:
        break;
    }
    return new AdvancedPane(m_services.updateManager);
}

// The position in all() is the page's index in the stack: the third pane listed is page 2. Needs
// m_sidebar and m_pages, so it may not run before buildShell has created them.
void SettingsView::setSelectedPane(SettingsPane pane) {
    m_selectedPane = pane;
    m_sidebar->setSelectedPane(pane);
    m_pages->setCurrentIndex(int(SettingsPanes::all().indexOf(pane)));
}

// Runs both when the screen is shown and when the stored key changes. A missing and an empty value
// both mean that there is no request.
void SettingsView::applyRequestedPane() {
    const QString requested = m_services.defaults.string(SettingsPanes::requestedSettingsPaneKey).value_or(QString());
    if (requested.isEmpty())
        return;
    // A name of no pane stays stored, untouched.
    const auto pane = SettingsPanes::fromRawValue(requested);
    if (!pane)
        return;
    setSelectedPane(*pane);
    // Clearing the key uses the request up, so the next show does not jump back to this pane. If
    // the write is reported through valueChanged, the call that follows finds an empty value and
    // returns.
    m_services.defaults.set(SettingsPanes::requestedSettingsPaneKey, QString());
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The refreshes and checks are for the application showing the screen, so they are
    // skipped then.
    if (event->spontaneous())
        return;
    applyRequestedPane();
    RecordingPane::repairStoredChoices(m_services.defaults);
    m_recordingManager.refreshDownloadedModels();
    m_recordingManager.refreshModelStatus();
    m_services.updateManager.syncFromUpdater();
    m_reactions->appear();
}

// Mirrors showEvent: minimising the window leaves the checks running, and just a hide from within
// the application cancels them.
void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_reactions->disappear();
}

// The colour is read on every paint, so a repaint after a change of appearance picks up the new
// one.
void SettingsView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Color::windowBackground());
}

// Each call makes a new alert, which deletes itself once closed. Since open() does not wait,
// nothing after it may count on an answer.
void SettingsView::confirmPromptReset() {
    auto* alert = PromptResetConfirmation::make(m_services.defaults, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

/*
 * Ties the tab rows and the two cards to values owned by the recording, AI, session and navigation
 * objects. Each watched value is mirrored, and a change leads to refresh(), which works out the
 * visibility and content of both cards again. Choosing a row writes the shared selection; when
 * that selection changes, its mirror calls showSelection() to put the highlight on the matching
 * row. The cards act on the navigation state and the command bus themselves, without going through
 * this view.
 */
#include "SidebarView.h"

#include "SidebarLMStudioWarning.h"
#include "SidebarModelStatus.h"
#include "SidebarRecordingControls.h"
#include "SidebarTabList.h"

#include "ai/OpenAIManager.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "session/RecordingViewModel.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/components/SymbolIcon.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
using Tab = Sidebar::NavigationItem;

// The tabs that have a row, in order, with their symbols. Templates has none.
struct TabRow {
    Tab tab;
    const char* icon;
};
// restyle() uses a list row's number as an index into this array, so the list must hold exactly
// these rows in this order.
constexpr TabRow tabRows[] = {{Tab::meetings, "waveform"}, {Tab::settings, "gearshape"}};
} // namespace

// The tab list and the cards are created before the mirrors, whose callbacks use them. The
// navigation state and the command bus are kept by reference and must outlive the view.
SidebarView::SidebarView(RecordingManager& recordingManager, Published<bool>&, OpenAIManager& openAIManager,
                         RecordingViewModel& session, NavigationState& navigationState, NotificationCenter& commandBus,
                         UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_navigationState(navigationState), m_commandBus(commandBus), m_tabs(new SidebarTabList(this)),
      m_recordingControls(new SidebarRecordingControls(session, navigationState, commandBus, this)),
      m_lmStudioWarning(new SidebarLMStudioWarning(navigationState, defaults, commandBus, this)),
      m_isRecording(recordingManager.isRecording, [this] { refresh(); }),
      m_method(recordingManager.transcriptionMethod, [this] { refresh(); }),
      m_whisperModel(recordingManager.whisperKitModelSize, [this] { refresh(); }),
      m_downloading(recordingManager.currentlyDownloadingModels, [this] { refresh(); }),
      m_whisperState(recordingManager.whisperKitModelState, [this] { refresh(); }),
      m_downloadProgress(recordingManager.modelDownloadProgress, [this] { refresh(); }),
      m_isModelLoading(recordingManager.isTranscriptionModelLoading, [this] { refresh(); }),
      m_modelLoadFailure(recordingManager.modelLoadFailure, [this] { refresh(); }),
      m_provider(openAIManager.selectedProvider, [this] { refresh(); }),
      m_lmStudioIssue(openAIManager.lmStudioStartupIssue, [this] { refresh(); }),
      m_activeMeeting(session.activeMeetingNoteId, [this] { refresh(); }),
      m_selectedTab(navigationState.selectedSidebarItem,
                    [this] {
                        showSelection();
                        // Whether the running meeting is on screen depends on the selected tab
                        // too, so the recording card may have to appear or go.
                        refresh();
                    }),
      m_presentedMeeting(navigationState.presentedMeetingID, [this] { refresh(); }) {
    setObjectName(QStringLiteral("Sidebar"));
    setMinimumWidth(minimumColumnWidth);
    m_tabs->setObjectName(QStringLiteral("SidebarTabs"));
    for (const auto& row : tabRows) {
        auto* item = new QListWidgetItem(Sidebar::rawValue(row.tab));
        // The value is stored apart from the visible text, so matching a row to its tab does not
        // depend on what the row displays.
        item->setData(Qt::UserRole, Sidebar::rawValue(row.tab));
        item->setSizeHint(QSize(0, 30));
        m_tabs->addItem(item);
    }
    connect(m_tabs, &SidebarTabList::rowChosen, this, [this](QListWidgetItem* item) {
        const auto tab = Sidebar::navigationItem(item->data(Qt::UserRole).toString());
        if (!tab)
            return;
        // The tab's top, as the mouse expects of the entry it is on: the list.
        if (*tab == Sidebar::NavigationItem::meetings && m_selectedTab() == *tab)
            m_commandBus.post(CommandNames::GoBackCommand);
        // Assigned after the check above, which needs the tab shown before this choice. Set
        // earlier, coming from Settings could pass for choosing Meetings twice and post the
        // command.
        m_navigationState.selectedSidebarItem = *tab;
    });

    auto* column = new QVBoxLayout(this);
    // The right margin of 1 keeps the children off the strip where paintEvent() draws the divider.
    column->setContentsMargins(0, 8, 1, 10);
    column->setSpacing(0);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(8, 0, 8, 0);
    rows->addWidget(m_tabs);
    // The stretch gives the spare height to the rows, which keeps the cards at the bottom.
    column->addLayout(rows, 1);
    for (QWidget* card : std::initializer_list<QWidget*>{m_recordingControls, m_lmStudioWarning}) {
        auto* padded = new QVBoxLayout;
        padded->setContentsMargins(10, 8, 10, 0);
        padded->addWidget(card);
        column->addLayout(padded);
    }

    PaletteRestyler::attach(this, [this] { restyle(); });
    // These calls come after the rows are added, because restyle() and showSelection() walk the
    // list's items.
    restyle();
    showSelection();
    refresh();
}

SidebarView::~SidebarView() = default;

bool SidebarView::isActiveMeetingPresented() const {
    const auto& active = m_activeMeeting();
    // The first test matters: with no running meeting and none presented, both optionals are empty
    // and would compare equal.
    return active && m_selectedTab() == Sidebar::NavigationItem::meetings && m_presentedMeeting() == active;
}

std::optional<QString> SidebarView::lmStudioWarningMessage() const {
    // An issue still recorded while another provider is chosen is held back here, and shows once
    // LM Studio is selected again.
    if (m_provider() != APIProvider::lmStudio)
        return std::nullopt;
    return m_lmStudioIssue();
}

void SidebarView::restyle() {
    // The selected row keeps the text colour, so its symbol does too.
    for (int row = 0; row < m_tabs->count(); ++row)
        m_tabs->item(row)->setIcon(SymbolIcon::named(QString::fromLatin1(tabRows[row].icon), Color::primaryText()));
}

void SidebarView::showSelection() {
    const QString selected = Sidebar::rawValue(m_selectedTab());
    int selectedRow = -1;
    for (int row = 0; row < m_tabs->count(); ++row)
        if (m_tabs->item(row)->data(Qt::UserRole).toString() == selected)
            selectedRow = row;
    // A tab without a row leaves -1, which unsets the current row; clearing the selection then
    // makes sure no earlier row stays highlighted.
    m_tabs->setCurrentRow(selectedRow);
    if (selectedRow < 0)
        m_tabs->clearSelection();
}

// Works from the mirrors alone, so it can be called at any time after construction. During a
// recording, the card hides while the Meetings tab presents the running meeting, and returns when
// another meeting or tab is shown.
void SidebarView::refresh() {
    const bool showsCard = m_isRecording() && !isActiveMeetingPresented();
    m_recordingControls->setVisible(showsCard);
    // A hidden card is not updated, but it can only reappear through this method, which then hands
    // it a fresh status. The braces fill SidebarModelFacts by position, so the values must follow
    // the order of its fields.
    if (showsCard)
        m_recordingControls->setStatus(modelStatus({m_method(), m_whisperModel(), m_downloading(), m_whisperState(),
                                                    m_downloadProgress(), m_isModelLoading(), m_modelLoadFailure()}));
    const auto warning = lmStudioWarningMessage();
    m_lmStudioWarning->setVisible(warning.has_value());
    if (warning)
        m_lmStudioWarning->setMessage(*warning);
}

void SidebarView::paintEvent(QPaintEvent*) {
    // The line between the sidebar and the detail column.
    QPainter painter(this);
    painter.setPen(Color::divider());
    // The last column is width() - 1: a sidebar 220 wide has its line at x = 219.
    painter.drawLine(width() - 1, 0, width() - 1, height());
}

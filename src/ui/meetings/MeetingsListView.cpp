/*
 * Connects the meetings list's parts and turns published state into what the screen shows. The
 * constructor creates the parts in dependency order, observe() subscribes to the view model,
 * session, recording manager and notification centre, and most changes end in scheduleRefresh(),
 * which folds a burst into one refresh() on a later event loop turn. Rows are rebuilt and the page
 * chosen in refresh() alone. Showing and hiding the widget attach and detach the keyboard and set
 * isListVisible, which gates the menu commands. Much of the rest passes calls on to the part that
 * owns the rule.
 */
#include "MeetingsListView.h"

#include "DeleteConfirmationAlert.h"
#include "MeetingRowsView.h"
#include "MeetingViewLoader.h"
#include "MeetingsListDialogs.h"
#include "MeetingsListEditor.h"
#include "MeetingsListKeyboard.h"
#include "MeetingsListModel.h"
#include "MeetingsListSearch.h"
#include "MeetingsListToolbar.h"
#include "MeetingsSearchCommandOverride.h"
#include "MultiSelectionBar.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "store/MeetingsViewModel.h"
#include "transcription/RecordingManager.h"
#include "transcription/RequestStartNewRecording.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/components/Toast.h"
#include "ui/components/ToolbarSearchField.h"
#include "ui/navigation/MeetingsNavigation.h"

#include <QMenuBar>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

// The order of creation matters: buildToolbar() reads m_search, the dialogs need the editor,
// rowsView() goes through m_pages, and the keyboard takes references to nearly all of them. The
// menu bar is looked up when asked for, because the widget's window can change after construction.
MeetingsListView::MeetingsListView(MeetingsNavigation& navigation, MeetingsViewModel& viewModel,
                                   RecordingManager& recordingManager, NavigationState& navigationState,
                                   Published<bool>&, QWidget* parent, Services services)
    : QWidget(parent), m_navigation(navigation), m_viewModel(viewModel), m_recordingManager(recordingManager),
      m_navigationState(navigationState), m_session(services.session), m_notifier(services.notifier),
      m_databaseManager(services.databaseManager), m_notificationCenter(services.notificationCenter),
      m_meetingScreen(services.meetingScreen),
      m_searchCommandOverride(new MeetingsSearchCommandOverride(
          [this]() -> QMenuBar* { return window()->findChild<QMenuBar*>(); }, this)) {
    setObjectName(QStringLiteral("meetingsListView"));
    // The callback dereferences m_pages, which is still null here. That holds because
    // loadShownSnippets(), its caller, first runs from refresh() or from the rows' own signal,
    // both after the pages exist.
    m_search = new MeetingsListSearch(
        m_viewModel,
        [this] {
            return rowsView().isVisible() ? rowsView().rowsOnScreen(MeetingsListModel::SnippetsPendingRole)
                                          : QList<QUuid>{};
        },
        services.timers, this);
    m_editor = new MeetingsListEditor(m_viewModel, m_session, m_notifier, [this] { return listedMeetingIDs(); }, this);
    m_dialogs = new MeetingsListDialogs(*m_editor, *this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(m_toolbar);
    m_model = new MeetingsListModel(this);
    m_pages = new MeetingsListPages(*m_model, [this] { startNewMeeting(); }, this);
    connect(&rowsView(), &MeetingRowsView::actionsRequested, m_dialogs,
            [this](const QUuid& id, const QPoint& at) { m_dialogs->showRowActions(id, at); });
    connect(&rowsView(), &MeetingRowsView::rowsOnScreenChanged, m_search, &MeetingsListSearch::loadShownSnippets);
    layout->addWidget(m_pages, 1);
    m_keyboard = std::make_unique<MeetingsListKeyboard>(
        MeetingsListKeyboard::Parts{.screen = *this,
                                    .rows = rowsView(),
                                    .searchField = *m_searchField,
                                    .searchCommandOverride = *m_searchCommandOverride,
                                    .viewModel = m_viewModel,
                                    .navigation = m_navigation,
                                    .notificationCenter = m_notificationCenter,
                                    .editor = *m_editor,
                                    .dialogs = *m_dialogs,
                                    .listedMeetingIDs = [this] { return listedMeetingIDs(); }});
    // The id is only stored here; refresh() does the scrolling, once stale rows have been rebuilt.
    // An empty id withdraws a request that is still waiting.
    connect(m_keyboard.get(), &MeetingsListKeyboard::scrollRequested, this, [this](const std::optional<QUuid>& id) {
        m_scrollRequestMeetingID = id;
        if (id)
            scheduleRefresh(false);
    });
    m_selectionBar = new MultiSelectionBar(
        [this] { m_viewModel.clearSelection(); },
        [this] { m_editor->requestDelete(m_viewModel.selectedMeetingIDs.value()); }, this);
    m_toast = new Toast(QMargins(8, 0, 8, 16), this);
    observe();
    // Called directly so the screen has its content before it is first shown. m_rowsStale starts
    // out true, so this first pass also builds the rows unless a search is running.
    refresh();
}

// Defined here because the header only forward-declares MeetingsListKeyboard, and unique_ptr needs
// the complete type to delete it.
MeetingsListView::~MeetingsListView() {
    // Focus moves while the child widgets go; the keys must not hear of it then.
    m_keyboard.reset();
}

void MeetingsListView::buildToolbar() {
    m_toolbar = new MeetingsListToolbar(this);
    m_searchField = &m_toolbar->searchField();
    // The search may already hold the query in force.
    m_searchField->updateText(m_search->searchText());
    // This connection and the next form a loop between field and search. It ends in
    // setSearchText(), which returns without a signal when the text equals the one it already
    // holds.
    connect(m_search, &MeetingsListSearch::searchTextChanged, m_searchField, &ToolbarSearchField::updateText);
    connect(m_searchField, &QLineEdit::textChanged, m_search, &MeetingsListSearch::setSearchText);
    connect(m_searchField, &ToolbarSearchField::submitted, m_search, &MeetingsListSearch::submitSearch);
    connect(m_toolbar, &MeetingsListToolbar::quickNoteClicked, this, &MeetingsListView::startNewMeeting);
}

// Changes fall into two kinds: those that alter which rows are listed mark the rows stale, the
// others only have the page, bars and button brought up to date. searchQuery belongs to the first
// kind because it decides between day groups and hits.
void MeetingsListView::observe() {
    const auto rowsChanged = [this](const auto&) { scheduleRefresh(true); };
    const auto stateChanged = [this](const auto&) { scheduleRefresh(false); };
    m_subscriptions.push_back(m_viewModel.meetings.subscribe(rowsChanged));
    m_subscriptions.push_back(m_viewModel.filteredMeetings.subscribe(rowsChanged));
    m_subscriptions.push_back(m_viewModel.searchResults.subscribe(rowsChanged));
    m_subscriptions.push_back(m_viewModel.searchQuery.subscribe(rowsChanged));
    m_subscriptions.push_back(m_viewModel.isLoading.subscribe(stateChanged));
    m_subscriptions.push_back(m_viewModel.isSearching.subscribe(stateChanged));
    m_subscriptions.push_back(m_viewModel.hasLoadedInitialData.subscribe(stateChanged));
    // The model gets the new selection at once, without a rebuild of the rows; the refresh is for
    // the count in the selection bar.
    m_subscriptions.push_back(m_viewModel.selectedMeetingIDs.subscribe([this](const QSet<QUuid>& ids) {
        m_model->setSelectedIds(ids);
        scheduleRefresh(false);
    }));
    m_subscriptions.push_back(m_viewModel.primarySelectedMeetingID.subscribe(
        [this](const std::optional<QUuid>& id) { rowsView().setFocusedRow(id); }));
    rowsView().setFocusedRow(m_viewModel.primarySelectedMeetingID.value());
    m_subscriptions.push_back(m_viewModel.errorMessage.subscribe([this](const std::optional<QString>& message) {
        if (message && !message->isEmpty())
            m_toast->present(*message);
        // A write or a read went through since: the failure is over, and so is its message.
        else if (m_toast->isPresented())
            m_toast->dismiss();
        // The toast is not the only user of the message: refresh() also reads it to tell an
        // unreadable store from an empty one.
        scheduleRefresh(false);
    }));
    m_subscriptions.push_back(m_session.isRecording.subscribe(stateChanged));
    m_subscriptions.push_back(m_session.activeMeetingNoteId.subscribe(stateChanged));
    m_subscriptions.push_back(m_session.isStartingMeeting.subscribe(stateChanged));
    // Taken before subscribing so that a recording already running when the list is built is still
    // seen to stop. Only the step from true to false reloads; false followed by false does
    // nothing.
    m_wasRecording = m_recordingManager.isRecording.value();
    m_subscriptions.push_back(m_recordingManager.isRecording.subscribe([this](bool recording) {
        const bool stopped = m_wasRecording && !recording;
        m_wasRecording = recording;
        if (stopped)
            reloadAfterRecording();
        scheduleRefresh(false);
    }));
    // The notification centre reaches this view even while another screen covers it, so both
    // commands act only while the list is visible. Otherwise a hidden selection could be opened or
    // put up for deletion.
    m_subscriptions.push_back(
        m_notificationCenter.addObserver(CommandNames::OpenSelectedMeetings, [this](const Notification&) {
            if (m_viewModel.isListVisible.value())
                openSelectedMeeting();
        }));
    m_subscriptions.push_back(
        m_notificationCenter.addObserver(CommandNames::DeleteSelectedMeetings, [this](const Notification&) {
            if (m_viewModel.isListVisible.value())
                requestDelete(m_viewModel.selectedMeetingIDs.value());
        }));
    // The button's style sheet holds fixed colour values, so a palette change shows only after
    // updateQuickNote() writes it again.
    PaletteRestyler::attach(this, [this] {
        updateQuickNote();
        m_pages->restyle();
    });
}

QWidget* MeetingsListView::makeDestination(const QUuid& meetingId, QWidget* parent) {
    auto* page = new MeetingViewLoader(meetingId, m_viewModel, m_navigationState, m_databaseManager, m_meetingScreen,
                                       parent);
    m_navigation.isMeetingDetailPresented = true;
    // The flag is tied to the page's lifetime, so whoever removes the page need not reset it. With
    // this view as context, the connection goes away if the list is destroyed first.
    QObject::connect(page, &QObject::destroyed, this, [this] { m_navigation.isMeetingDetailPresented = false; });
    return page;
}

int MeetingsListView::searchFieldWidth(int screenWidth) {
    return MeetingsListToolbar::searchFieldWidth(screenWidth);
}

void MeetingsListView::setSearchText(const QString& text) {
    m_search->setSearchText(text);
}

void MeetingsListView::submitSearch() {
    m_search->submitSearch();
}

std::optional<MeetingsListView::FocusTarget> MeetingsListView::focusedTarget() const {
    return m_keyboard->isListFocused() ? std::optional(FocusTarget::meetingsList) : std::nullopt;
}

bool MeetingsListView::isKeyboardMonitorInstalled() const {
    return m_keyboard->isKeyboardMonitorInstalled();
}

bool MeetingsListView::showDeleteConfirmation() const {
    return m_editor->showDeleteConfirmation();
}

QList<QUuid> MeetingsListView::pendingDeletionIDs() const {
    return m_editor->pendingDeletionIDs();
}

std::optional<QUuid> MeetingsListView::meetingIDToRename() const {
    return m_editor->meetingIDToRename();
}

void MeetingsListView::setMeetingIDToRename(const std::optional<QUuid>& id) {
    m_editor->setMeetingIDToRename(id);
}

QWidget* MeetingsListView::deleteAlert() const {
    return m_dialogs->deleteAlert();
}

QWidget* MeetingsListView::renameSheet() const {
    return m_dialogs->renameSheet();
}

// Looks at the query in force, not at the field: text still waiting out the debounce does not
// count as a search yet.
bool MeetingsListView::isSearchActive() const {
    return !m_viewModel.searchQuery.value().isEmpty();
}

// Reads the view model, not the rows on screen, so during a running search or before a pending
// refresh the two can differ.
QList<Note> MeetingsListView::visibleNotes() const {
    if (!isSearchActive())
        return m_viewModel.filteredMeetings.value();
    QList<Note> notes;
    notes.reserve(m_viewModel.searchResults.value().size());
    for (const auto& result : m_viewModel.searchResults.value())
        notes.append(result.note);
    return notes;
}

// Gives the same meetings in the same order as visibleNotes() without copying the notes. The
// editor and the keyboard call it through callbacks, so they get the order of the moment and not
// one kept from construction.
QList<QUuid> MeetingsListView::listedMeetingIDs() const {
    QList<QUuid> ids;
    if (isSearchActive()) {
        ids.reserve(m_viewModel.searchResults.value().size());
        for (const auto& result : m_viewModel.searchResults.value())
            ids.append(result.note.id);
    } else {
        ids.reserve(m_viewModel.filteredMeetings.value().size());
        for (const auto& note : m_viewModel.filteredMeetings.value())
            ids.append(note.id);
    }
    return ids;
}

// Spontaneous events come from the window system, for instance when the window is minimised or
// restored, and do not count as the list appearing or going. m_isVisible keeps appear and
// disappear strictly paired.
void MeetingsListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && !m_isVisible)
        handleAppear();
}

void MeetingsListView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_isVisible)
        handleDisappear();
}

void MeetingsListView::handleAppear() {
    m_isVisible = true;
    m_viewModel.isListVisible = true;
    // The query may have changed while the list was hidden. If the field holds something else, it
    // takes over the query, and the usual delayed search follows.
    setSearchText(m_viewModel.searchQuery.value());
    m_keyboard->attach();
    if (!m_viewModel.hasLoadedInitialData.value()) {
        // Waits for the event loop instead of loading inside the show event, and therefore has to
        // check the flag a second time.
        QTimer::singleShot(0, this, [this] {
            // The store's own first load may have finished meanwhile.
            if (!m_viewModel.hasLoadedInitialData.value())
                m_notifier.loadNotes(false);
        });
    }
}

void MeetingsListView::handleDisappear() {
    m_isVisible = false;
    m_viewModel.isListVisible = false;
    m_keyboard->detach();
}

// Called from within the isRecording notification; the zero timer lets that notification finish
// before the notes are loaded.
void MeetingsListView::reloadAfterRecording() {
    QTimer::singleShot(0, this, [this] { m_notifier.loadNotes(false); });
}

// Only hands on the request. The button dims later, when isStartingMeeting or isRecording changes
// and a refresh follows.
void MeetingsListView::startNewMeeting() {
    requestStartNewRecording({}, m_notificationCenter);
}

void MeetingsListView::scheduleRefresh(bool rowsChanged) {
    // Must come before the early return: a row change that joins a pending refresh would otherwise
    // be lost. The flag also sticks, so a row change followed by a state change in the same turn
    // still gives true.
    m_rowsStale = m_rowsStale || rowsChanged;
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, &MeetingsListView::refresh);
}

void MeetingsListView::refresh() {
    // Cleared first, so that a change published while this method runs can schedule another pass.
    m_refreshPending = false;
    // The rows of the previous query stay listed, under the spinner, until the
    // new results arrive.
    if (m_rowsStale && !m_viewModel.isSearching.value()) {
        // Cleared only when the rows are really rebuilt. During a search it stays set, and the
        // refresh caused by isSearching turning false does the rebuild.
        m_rowsStale = false;
        // The same kind of rows keeps its place; hits of a new search or the day
        // list coming back start at the top.
        const bool searching = isSearchActive();
        // Only a switch between day groups and hits resets the offset. A day list scrolled to 400
        // stays there after a reload and goes to 0 when a search begins; one query replacing
        // another keeps the offset, as both list hits.
        const int scrolled = searching == m_rowsShowSearch ? rowsView().verticalScrollBar()->value() : 0;
        m_rowsShowSearch = searching;
        if (searching)
            m_model->showSearchResults(m_viewModel.searchResults.value());
        else
            m_model->showDayGroups(m_viewModel.filteredMeetings.value());
        m_model->setSelectedIds(m_viewModel.selectedMeetingIDs.value());
        rowsView().layOutRows();
        // A scroll bar clamps values to its current range, so the offset is put back after the
        // layout. If fewer rows remain, it ends at the new maximum.
        rowsView().verticalScrollBar()->setValue(scrolled);
    }
    updateActiveRecording();
    const bool loaded = m_viewModel.hasLoadedInitialData.value();
    // Has to follow the rebuild, because the choice depends on the model's current row count.
    m_content = MeetingsListPages::chooseContent(m_viewModel.isLoading.value(), loaded,
                                                 !m_viewModel.meetings.value().isEmpty(), m_model->rowCount() > 0,
                                                 isSearchActive());
    // A store whose meetings could not be read says so, never "No Meetings Yet".
    const bool unreadable = !loaded && !m_viewModel.isLoading.value() && m_viewModel.errorMessage.value();
    if (unreadable && m_content == Content::blank)
        m_content = Content::empty;
    // The last argument is true for a reload over meetings already loaded or for a running search.
    // A first load does not count, since loaded is still false.
    m_pages->showContent(m_content, unreadable,
                         (m_viewModel.isLoading.value() && loaded) || m_viewModel.isSearching.value());
    m_selectionBar->setSelectionCount(int(m_viewModel.selectedMeetingIDs.value().size()));
    updateQuickNote();
    // Taking the id out with exchange makes each request scroll once; later refreshes leave the
    // user's position alone.
    if (const auto id = std::exchange(m_scrollRequestMeetingID, std::nullopt))
        rowsView().scrollRowIntoView(*id);
    // Comes last so that it asks about the rows just laid out. During a search it returns at once,
    // and the refresh after the search asks again.
    m_search->loadShownSnippets();
}

// An active note id is not enough for the mark: without a recording in progress the model gets no
// id, which clears the previous row's mark.
void MeetingsListView::updateActiveRecording() {
    const auto active = m_session.activeMeetingNoteId.value();
    m_model->setActiveRecordingId(m_session.isRecording.value() ? active : std::nullopt);
}

// Either flag is enough. isStartingMeeting covers the time before recording has begun, so a second
// click cannot start another meeting in between.
void MeetingsListView::updateQuickNote() {
    m_toolbar->setQuickNoteBusy(m_recordingManager.isRecording.value() || m_session.isStartingMeeting.value());
}

QString MeetingsListView::dayHeaderTitle(const QDateTime& dayStart) {
    return MeetingsListModel::dayHeaderTitle(dayStart);
}

QString MeetingsListView::normalizedSearchQuery(const QString& text) {
    return MeetingsListSearch::normalizedSearchQuery(text);
}

void MeetingsListView::scheduleSearch(const QString& text) {
    m_search->scheduleSearch(text);
}

// The comparison uses the normalised field text, so a field holding "budget " with a trailing
// space is left as typed when the query becomes "budget".
void MeetingsListView::syncSearchText(const QString& query) {
    m_search->syncSearchText(query);
}

void MeetingsListView::updateKeyboardHandling() {
    m_keyboard->updateKeyboardHandling();
}

void MeetingsListView::installKeyboardMonitor() {
    m_keyboard->installKeyboardMonitor();
}

void MeetingsListView::removeKeyboardMonitor() {
    m_keyboard->removeKeyboardMonitor();
}

bool MeetingsListView::handleKeyDown(QWidget* receiver, const QKeyEvent& event, bool perform) {
    return m_keyboard->handleKeyDown(receiver, event, perform);
}

void MeetingsListView::focusSearchField() {
    m_keyboard->focusSearchField();
}

void MeetingsListView::focusList() {
    m_keyboard->focusList();
}

void MeetingsListView::requestScrollToSelection() {
    m_keyboard->requestScrollToSelection();
}

void MeetingsListView::rowClicked(const QUuid& id, Qt::KeyboardModifiers modifiers) {
    m_keyboard->rowClicked(id, modifiers);
}

void MeetingsListView::handleRowClick(const QUuid& id, bool shift, bool command) {
    m_keyboard->handleRowClick(id, shift, command);
}

void MeetingsListView::openMeeting(const QUuid& id) {
    m_keyboard->openMeeting(id);
}

void MeetingsListView::openSelectedMeeting() {
    m_keyboard->openSelectedMeeting();
}

QString MeetingsListView::selectionCountText(int count) {
    return MultiSelectionBar::selectionCountText(count);
}

QSet<QUuid> MeetingsListView::actionTargetIDs(const QUuid& id) const {
    return m_editor->actionTargetIDs(id);
}

QString MeetingsListView::deleteLabel(const QUuid& id) const {
    return m_editor->deleteLabel(id);
}

// Both the menu command and outside callers come through here. It only asks: the ids wait in the
// editor for the alert, and performDelete() is the separate step that carries the deletion out.
void MeetingsListView::requestDelete(const QSet<QUuid>& ids) {
    m_editor->requestDelete(ids);
}

QList<QUuid> MeetingsListView::orderedDeletionIDs(const QSet<QUuid>& ids) const {
    return m_editor->orderedDeletionIDs(ids);
}

QString MeetingsListView::deleteConfirmationTitle(qsizetype count) {
    return DeleteConfirmationAlert::title(count);
}

QString MeetingsListView::deleteConfirmationMessage(qsizetype count) {
    return DeleteConfirmationAlert::message(count);
}

// No rows are removed here. The list follows when the view model publishes changed meetings, which
// marks the rows stale.
void MeetingsListView::performDelete() {
    m_editor->performDelete();
}

void MeetingsListView::applyRename(const QString& title, const Note& note) {
    m_editor->applyRename(title, note);
}

void MeetingsListView::storeNewTitle(const Note& note) {
    m_editor->storeNewTitle(note);
}

/*
 * Joins the note model, the recording session and the widgets of the meeting screen. Edits go from
 * the widgets into m_model, which saves them; changes of the session arrive through m_follower.
 * render() then copies the current state back into the widgets, and can run at any time after the
 * constructor has built them. appear() and disappear() bracket a visit and pair up by m_appeared.
 * leave() is the saving step, reached from window closing, quitting and disappear(), so it may run
 * more than once for one visit.
 */
#include "MeetingView.h"

#include "AIGenerationStatusView.h"
#include "TranscriptionHoldBanner.h"
#include "EditorSettings.h"
#include "EditorThemeController.h"
#include "ExternalAIPromptButton.h"
#include "KeyboardMonitor.h"
#include "MeetingFollower.h"
#include "MeetingHeader.h"
#include "MeetingNoteModel.h"
#include "MeetingTabPages.h"
#include "MeetingTitleField.h"
#include "NotesEditor.h"
#include "NotesTabSwitch.h"
#include "ScreenPresence.h"
#include "TranscriptBox.h"

#include "audio/RecordingError.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/Note.h"
#include "transcription/RecordingManager.h"
#include "transcription/TranscriptionResult.h"
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/navigation/NavigationState.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
std::optional<QUuid> objectId(const Notification& notification) {
    const QVariant object = notification.userInfo.value(CommandNames::objectKey);
    // The exact type is required because value() would turn a missing object into a null id. The
    // empty result equals no meeting's id, so such a notification is ignored by the comparison in
    // the constructor.
    if (object.metaType() != QMetaType::fromType<QUuid>())
        return std::nullopt;
    return object.value<QUuid>();
}
} // namespace

// Members are initialised in the order the class declares them: m_services comes first, since the
// parameter is moved from and the others read the member, and m_model comes before the follower
// and the transcript, which take references to it.
MeetingView::MeetingView(const Note& note, MeetingsViewModel& viewModel, NavigationState& navigationState,
                         QWidget* parent, MeetingScreenServices services)
    : QWidget(parent), m_services(std::move(services)), m_navigationState(navigationState),
      m_model(new MeetingNoteModel(note, viewModel, m_services.session, m_services.notifier, m_services.timers,
                                   this)),
      m_theme(new EditorThemeController(m_services.defaults, m_services.themeFolder, this)),
      m_follower(std::make_unique<MeetingFollower>(*m_model, m_services.session, viewModel)),
      m_presence(std::make_unique<ScreenPresence>(*this)), m_transcript(*m_model, m_services.session) {
    // The connections and first updates below reach into the header and the pages, which do not
    // exist until this has run.
    buildLayout();

    connect(m_follower.get(), &MeetingFollower::changed, this, &MeetingView::render);
    m_subscriptions.push_back(m_services.notificationCenter.addObserver(
        CommandNames::ToggleTranscriptCommand, [this](const Notification&) {
            // For the active meeting the command does nothing, so the tab chosen there stays.
            if (!m_model->isActiveMeeting())
                setSelectedNotesTab(NotesTab::transcript);
        }));
    m_subscriptions.push_back(m_services.notificationCenter.addObserver(
        CommandNames::FocusActiveMeetingNotes, [this](const Notification& notification) {
            if (objectId(notification) == m_model->meeting().id)
                focusMyNotes();
        }));
    connect(m_theme, &EditorThemeController::themeChanged, this,
            [this] { m_pages->setTheme(m_theme->customTheme()); });
    PaletteRestyler::attach(this, [this] {
        restyle();
        // Before the first appearance the colour scheme is left alone; appear() applies it then,
        // and a change made while hidden is caught up the same way.
        if (m_appeared)
            m_theme->applyColorSchemeTheme(Appearance::shared().isDark());
    });
    connect(&m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        // The queued call runs from the event loop, so the setting is read after the code that
        // changed it has returned.
        if (key == EditorSettings::markdownDebounceSecondsKey)
            QMetaObject::invokeMethod(this, &MeetingView::applyDebounceSetting, Qt::QueuedConnection);
    });
    connect(m_presence.get(), &ScreenPresence::appeared, this, &MeetingView::appear);
    connect(m_presence.get(), &ScreenPresence::disappeared, this, &MeetingView::disappear);
    // The window may be kept open by whoever handles its close; the edits are saved either way.
    connect(m_presence.get(), &ScreenPresence::windowClosing, this, &MeetingView::leave);
    // The event loop has ended by then; the store still takes synchronous writes.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MeetingView::leave);

    // The signals connected above report later changes only, so the starting theme, focus request,
    // debounce interval and colours are pushed once by hand.
    m_pages->setTheme(m_theme->customTheme());
    myNotesEditor().setFocusTrigger(m_notesEditorFocusRequest);
    applyDebounceSetting();
    restyle();
    render();
}

// The sources of change are cut off first, so that neither a notification nor the follower can
// call render() during the final save. The save itself still finds the model and the pages,
// because child objects are deleted later, in the base class destructor. If the screen has already
// disappeared, the last call does nothing.
MeetingView::~MeetingView() {
    m_subscriptions.clear();
    m_follower.reset();
    disappear();
}

void MeetingView::buildLayout() {
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_padded = new QVBoxLayout;
    m_padded->setContentsMargins(20, 20, 20, 20);
    m_padded->setSpacing(12);
    outer->addLayout(m_padded, 1);

    // The accessors such as titleField() and transcriptBox() go through m_header and m_pages, so
    // both must be created before the connections at the end. The order of adding also counts:
    // renderStatusLine() relies on the header being item 0 of m_padded.
    m_header = new MeetingHeader(m_services.pasteboard, this);
    m_padded->addWidget(m_header);
    connect(m_header, &MeetingHeader::backRequested, this,
            [this] { m_services.notificationCenter.post(CommandNames::GoBackCommand); });

    m_holdBanner = new TranscriptionHoldBanner(
        {.openTranscriptionSettings = m_services.openTranscriptionSettings,
         .retry = [&session = m_services.session] { session.retryTranscriptionModel(); },
         .downloadAgain = [&session = m_services.session] { session.downloadTranscriptionModelAgain(); }},
        this);
    m_padded->addWidget(m_holdBanner);

    m_pages = new MeetingTabPages(m_services.timers, this);
    m_padded->addWidget(m_pages, 1);

    m_barRow = new QHBoxLayout;
    m_barRow->setContentsMargins(16, 0, 16, 0);
    outer->addLayout(m_barRow);

    connect(&titleField(), &MeetingTitleField::titleEdited, this, [this](const QString& title) {
        m_model->setEditedTitle(title);
        // Rendering at once passes the new title on to the Ask AI button while it is still being
        // typed.
        render();
    });
    connect(&titleField(), &MeetingTitleField::editingCommitted, m_model, &MeetingNoteModel::commitTitleEdit);
    connect(&tabSwitch(), &NotesTabSwitch::tabSelected, this, &MeetingView::setSelectedNotesTab);
    // The editor already shows what was typed, so these two handlers store the text and start the
    // delayed save without rendering.
    connect(m_pages, &MeetingTabPages::notesEdited, this, [this](const QString& text) {
        m_model->setEditedNotes(text);
        m_model->scheduleSave();
    });
    connect(m_pages, &MeetingTabPages::aiNotesEdited, this, [this](const QString& text) {
        m_model->setEditedAINotes(text);
        m_model->scheduleSave();
    });
    connect(&transcriptBox(), &TranscriptBox::copyRequested, this, &MeetingView::copyTranscript);
    connect(&resumeButton(), &QAbstractButton::clicked, this, &MeetingView::resumeShownMeeting);
}

MeetingTitleField& MeetingView::titleField() const {
    return m_header->titleField();
}

NotesTabSwitch& MeetingView::tabSwitch() const {
    return m_header->tabSwitch();
}

ExternalAIPromptButton& MeetingView::askAIButton() const {
    return m_header->askAIButton();
}

QAbstractButton& MeetingView::resumeButton() const {
    return m_header->resumeButton();
}

QAbstractButton& MeetingView::backButton() const {
    return m_header->backButton();
}

NotesEditor& MeetingView::myNotesEditor() const {
    return m_pages->myNotesEditor();
}

NotesEditor& MeetingView::aiSummaryEditor() const {
    return m_pages->aiSummaryEditor();
}

TranscriptBox& MeetingView::transcriptBox() const {
    return m_pages->transcriptBox();
}

MeetingPhase MeetingView::phase() const {
    return m_follower->phase();
}

NotesTab MeetingView::selectedNotesTab() const {
    return m_follower->tabs().selected();
}

void MeetingView::setSelectedNotesTab(NotesTab tab) {
    // render() reads the choice back from the follower's tabs, so the switch and the page agree
    // with what is held there.
    m_follower->tabs().select(tab);
    render();
}

QList<NotesTab> MeetingView::availableTabs() const {
    return MeetingTabs::available(phase());
}

bool MeetingView::showsFloatingBar() const {
    return m_model->isActiveMeetingBusy();
}

QString MeetingView::plainTranscript() const {
    return m_transcript.plainText();
}

QList<TranscriptionResult> MeetingView::transcriptResults() const {
    return m_transcript.results();
}

bool MeetingView::hasTranscript() const {
    return !m_transcript.isEmpty();
}

void MeetingView::ensureValidTab() {
    m_follower->tabs().ensureValid(phase());
}

// A fresh id makes each request differ from the one before, so asking twice moves the focus twice.
// Rendering comes first because the editor takes the focus at once only if it is visible;
// otherwise it keeps the trigger until it is shown.
void MeetingView::focusMyNotes() {
    m_follower->tabs().select(NotesTab::myNotes);
    m_notesEditorFocusRequest = QUuid::createUuid();
    render();
    myNotesEditor().setFocusTrigger(m_notesEditorFocusRequest);
}

void MeetingView::resumeShownMeeting() {
    // Typing still waiting in an editor has to reach the model before the note to resume is built
    // from it.
    takeTypedNotes();
    const Note note = m_model->noteForResume();
    // The answer may come after this screen is gone, so the callback holds a guarded pointer and
    // returns if it has become null. An answer without an id means that the meeting was not
    // resumed.
    QPointer<MeetingView> self(this);
    m_services.session.resumeMeeting(note, [self](std::optional<QUuid> id) {
        if (!self)
            return;
        if (!id) {
            self->showRecordingError();
            return;
        }
        self->focusMyNotes();
    });
}

void MeetingView::showRecordingError() {
    // A refusal because another meeting runs, or one told before anything
    // recorded, reaches the user as the session's message instead.
    // Only the recording's own errors are for this alert: they are in plain words.
    const auto error = m_services.recordingManager.error();
    if (!RecordingError::isOne(error) || m_services.session.startWasRefused())
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Recording Error"), error->description,
                                  QMessageBox::Ok, this);
    // Plain text keeps any markup characters in the description from being read as formatting.
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once instead of blocking, so the alert lives on the heap and deletes
    // itself when closed.
    alert->open();
}

void MeetingView::copyTranscript() {
    m_transcript.copy(m_services.pasteboard);
}

// Takes everything from the model, the session and the follower anew, so callers need not say what
// changed. The tab is selected before the texts are set, and the optional parts (status card, hold
// banner, floating bar) are added or removed last.
void MeetingView::render() {
    const MeetingPhase now = phase();
    m_header->setDate(m_model->currentNote().createdAt);
    titleField().setTitle(m_model->editedTitle());

    tabSwitch().setVisible(MeetingTabs::showsSwitch(now));
    tabSwitch().setTabs(MeetingTabs::available(now));
    const NotesTab selected = selectedNotesTab();
    tabSwitch().setSelectedTab(selected);
    m_pages->showTab(selected);

    askAIButton().setTranscript(plainTranscript());
    askAIButton().setMeetingTitle(m_model->editedTitle());
    // A meeting that is not active can be resumed, and an active one only while leftUnsaved is
    // set: active with leftUnsaved false hides the button.
    resumeButton().setVisible(!now.active || now.leftUnsaved);
    m_pages->setTexts(m_model->editedNotes(), m_model->editedAINotes());
    // The transcript is laid out only while its tab is selected. Choosing the tab goes through
    // render() as well, so the box is filled when it comes into view.
    if (selected == NotesTab::transcript)
        renderTranscript();
    renderStatusLine();
    const auto hold = m_services.session.transcriptionHold();
    // The session may be holding back another meeting's transcription; that one must not raise the
    // banner here.
    m_holdBanner->setHold(hold && hold->meeting == m_model->meeting().id ? hold : std::nullopt);
    renderFloatingBar();
}

void MeetingView::renderTranscript() {
    const QList<TranscriptionResult> results = transcriptResults();
    transcriptBox().showTranscript(hasTranscript(), TranscriptEntries::groupedEntries(results),
                                   plainTranscript());
}

// Keeps one card alive across renders and only changes its texts. Without texts the card is
// deleted and the pointer cleared, which generationStatus() and the next render depend on.
void MeetingView::renderStatusLine() {
    const auto texts = phase().statusTexts(m_services.session.generationProgress());
    if (!texts) {
        delete m_status;
        m_status = nullptr;
        return;
    }
    if (m_status) {
        m_status->setTexts(texts->title, texts->progress);
        return;
    }
    m_status = new AIGenerationStatusView(texts->title, texts->progress, this);
    // Index 1 puts the card directly below the header and above the hold banner.
    m_padded->insertWidget(1, m_status);
}

void MeetingView::renderFloatingBar() {
    // Without a factory in the services there is no bar, even while the meeting is busy.
    const bool shown = showsFloatingBar() && m_services.makeFloatingBar;
    if (!shown) {
        delete m_floatingBar;
        m_floatingBar = nullptr;
        // With no bar the vertical margins drop to zero, so the empty row takes no height from the
        // pages.
        m_barRow->setContentsMargins(16, 0, 16, 0);
        return;
    }
    // An existing bar is kept, so repeated renders do not reset its state.
    if (m_floatingBar)
        return;
    m_floatingBar = m_services.makeFloatingBar(m_services.session, this);
    m_barRow->setContentsMargins(16, 12, 16, 20);
    m_barRow->addWidget(m_floatingBar, 0, Qt::AlignHCenter);
}

void MeetingView::restyle() {
    QPalette colors = palette();
    // The window colour shows because buildLayout() turned on automatic background filling.
    colors.setColor(QPalette::Window, Color::windowBackground());
    setPalette(colors);
    m_header->restyle();
    transcriptBox().restyle();
    update();
}

void MeetingView::applyDebounceSetting() {
    const double seconds = m_services.defaults.doubleValue(EditorSettings::markdownDebounceSecondsKey);
    m_pages->setDebounceInterval(seconds);
}

void MeetingView::appear() {
    if (m_appeared)
        return;
    m_appeared = true;
    ensureValidTab();
    m_navigationState.presentedMeetingID = m_model->meeting().id;
    m_theme->applyColorSchemeTheme(Appearance::shared().isDark());
    m_keyboardMonitor = std::make_unique<KeyboardMonitor>(
        [theme = m_theme](QKeyEvent* event) { return theme->handleFontSizeKey(event); });
    // The stored note may have changed while the screen was hidden, so it is taken over before the
    // widgets are filled.
    m_model->syncFromStoredNote();
    render();
}

void MeetingView::disappear() {
    // Both the presence signal and the destructor lead here; the flag lets only the first call
    // after an appearance do the work.
    if (!m_appeared)
        return;
    m_appeared = false;
    // Another meeting's screen may already have claimed it.
    if (m_navigationState.presentedMeetingID() == m_model->meeting().id)
        m_navigationState.presentedMeetingID = std::nullopt;
    m_keyboardMonitor.reset();
    leave();
}

void MeetingView::takeTypedNotes() {
    m_pages->reportTypedText();
}

void MeetingView::leave() {
    // The order matters: the model saves what it holds, and typing reported afterwards would miss
    // this save.
    takeTypedNotes();
    m_model->leave();
}

void MeetingView::mousePressEvent(QMouseEvent* event) {
    // A click beside the title field ends its editing, which commits it.
    if (titleField().isEditing())
        titleField().endEditing();
    QWidget::mousePressEvent(event);
}

void MeetingView::scheduleSave() {
    m_model->scheduleSave();
}

void MeetingView::cancelPendingSave() {
    m_model->cancelPendingSave();
}

void MeetingView::saveChanges() {
    m_model->saveChanges();
}

void MeetingView::startTitleEdit() {
    titleField().startEditing();
}

void MeetingView::commitTitleEdit() {
    // The field's end of editing commits the title, which saves it.
    if (titleField().isEditing())
        return titleField().endEditing();
    m_model->commitTitleEdit();
}

void MeetingView::syncFromStoredNote() {
    m_model->syncFromStoredNote();
}

bool MeetingView::isActiveMeetingIdle() const {
    return m_model->isActiveMeetingIdle();
}

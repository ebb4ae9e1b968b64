#include "MeetingView.h"

#include "AIGenerationStatusView.h"
#include "EditorSettings.h"
#include "EditorThemeController.h"
#include "ExternalAIPromptButton.h"
#include "KeyboardMonitor.h"
#include "MarkdownEditorView.h"
#include "MeetingNoteModel.h"
#include "MeetingTitleField.h"
#include "NotesEditor.h"
#include "NotesTabSwitch.h"
#include "ScreenText.h"
#include "TranscriptBox.h"

#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/MeetingsViewModel.h"
#include "store/Note.h"
#include "transcription/RecordingManager.h"
#include "transcription/TranscriptionResult.h"
#include "ui/components/AppButton.h"
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"
#include "ui/components/SymbolIcon.h"
#include "ui/navigation/NavigationState.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// "May 1, 2024, 9:30 AM" in the user's time zone, the time without seconds.
QString headerDate(const QDateTime& createdAt) {
    const QLocale locale;
    const QDateTime local = createdAt.toLocalTime();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(QStringLiteral(":ss"));
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), timeFormat);
}

// The header's small primary buttons with a white symbol before the text.
AppButton* symbolButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new AppButton(text, AppButton::ButtonType::primary, AppButton::ButtonSize::small, parent);
    button->setIcon(SymbolIcon::named(symbol, Qt::white));
    button->setIconSize(QSize(12, 12));
    return button;
}

std::optional<QUuid> objectId(const Notification& notification) {
    const QVariant object = notification.userInfo.value(CommandNames::objectKey);
    if (object.metaType() != QMetaType::fromType<QUuid>())
        return std::nullopt;
    return object.value<QUuid>();
}
} // namespace

MeetingView::MeetingView(const Note& note, MeetingsViewModel& viewModel, NavigationState& navigationState,
                         QWidget* parent, MeetingScreenServices services)
    : QWidget(parent), m_services(std::move(services)), m_viewModel(viewModel), m_navigationState(navigationState),
      m_model(new MeetingNoteModel(note, viewModel, *m_services.session, *m_services.notifier, m_services.timers,
                                   this)),
      m_theme(new EditorThemeController(*m_services.defaults, m_services.themeFolder, this)) {
    m_wasActive = m_model->isActiveMeeting();
    m_wasRecording = m_services.session->isRecording();
    m_wasGenerating = m_services.session->isGeneratingAISummary();
    m_lastUpdatedAt = m_model->currentNote().updatedAt;
    buildLayout();

    m_subscriptions.push_back(m_services.session->subscribeWillChange([this] { scheduleRefresh(); }));
    m_subscriptions.push_back(m_viewModel.subscribeWillChange([this] { scheduleRefresh(); }));
    m_subscriptions.push_back(m_services.notificationCenter->addObserver(
        CommandNames::ToggleTranscriptCommand, [this](const Notification&) {
            if (!m_model->isActiveMeeting())
                setSelectedNotesTab(NotesTab::transcript);
        }));
    m_subscriptions.push_back(m_services.notificationCenter->addObserver(
        CommandNames::FocusActiveMeetingNotes, [this](const Notification& notification) {
            if (objectId(notification) == m_model->meeting().id)
                focusMyNotes();
        }));
    connect(m_theme, &EditorThemeController::themeChanged, this, [this] {
        m_myNotes->setTheme(m_theme->customTheme());
        m_aiSummary->setTheme(m_theme->customTheme());
    });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        restyle();
        if (m_appeared)
            m_theme->applyColorSchemeTheme(Appearance::shared().isDark());
    });
    connect(m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == EditorSettings::markdownDebounceSecondsKey)
            QMetaObject::invokeMethod(this, &MeetingView::applyDebounceSetting, Qt::QueuedConnection);
    });
    // The event loop has ended by then; the store still takes synchronous writes.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MeetingView::leave);

    m_myNotes->setTheme(m_theme->customTheme());
    m_aiSummary->setTheme(m_theme->customTheme());
    m_myNotes->setFocusTrigger(m_notesEditorFocusRequest);
    applyDebounceSetting();
    restyle();
    render();
}

MeetingView::~MeetingView() {
    m_subscriptions.clear();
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

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    m_date = ScreenText::label(QString(), 12, QFont::Normal, this);
    m_titleField = new MeetingTitleField(this);
    m_tabSwitch = new NotesTabSwitch(this);
    left->addWidget(m_date);
    left->addWidget(m_titleField);
    left->addWidget(m_tabSwitch, 0, Qt::AlignLeft);
    header->addLayout(left, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(8);
    auto* askLabel = symbolButton(QStringLiteral("Ask AI"), QStringLiteral("arrow.up.forward.app"), nullptr);
    askLabel->setToolTip(QStringLiteral("Copy the full transcript and open ChatGPT or Claude"));
    m_askAI = new ExternalAIPromptButton(askLabel, *m_services.pasteboard, this);
    m_resume = symbolButton(QStringLiteral("Resume Recording"), QStringLiteral("record.circle"), this);
    right->addWidget(m_askAI);
    right->addWidget(m_resume);
    header->addLayout(right);
    header->setAlignment(right, Qt::AlignTop);
    m_padded->addLayout(header);

    m_content = new QStackedWidget(this);
    m_transcript = new TranscriptBox(m_content);
    m_myNotes = new NotesEditor(m_content, m_services.timers);
    m_aiSummary = new NotesEditor(m_content, m_services.timers);
    m_content->addWidget(m_transcript);
    m_content->addWidget(m_myNotes);
    m_content->addWidget(m_aiSummary);
    m_padded->addWidget(m_content, 1);

    m_barRow = new QHBoxLayout;
    m_barRow->setContentsMargins(16, 0, 16, 0);
    outer->addLayout(m_barRow);

    connect(m_titleField, &MeetingTitleField::titleEdited, this, [this](const QString& title) {
        m_model->setEditedTitle(title);
        render();
    });
    connect(m_titleField, &MeetingTitleField::editingCommitted, m_model, &MeetingNoteModel::commitTitleEdit);
    connect(m_tabSwitch, &NotesTabSwitch::tabSelected, this, &MeetingView::setSelectedNotesTab);
    connect(&m_myNotes->view(), &MarkdownEditorView::markdownTextChanged, this, [this](const QString& text) {
        m_model->setEditedNotes(text);
        m_model->scheduleSave();
    });
    connect(&m_aiSummary->view(), &MarkdownEditorView::markdownTextChanged, this, [this](const QString& text) {
        m_model->setEditedAINotes(text);
        m_model->scheduleSave();
    });
    connect(m_transcript, &TranscriptBox::copyRequested, this, &MeetingView::copyTranscript);
    connect(m_resume, &QAbstractButton::clicked, this, &MeetingView::resumeShownMeeting);
}

void MeetingView::setSelectedNotesTab(NotesTab tab) {
    m_selectedNotesTab = tab;
    render();
}

QList<NotesTab> MeetingView::availableTabs() const {
    if (m_model->isActiveMeeting())
        return m_services.session->isRecording() ? QList<NotesTab>{NotesTab::myNotes}
                                                 : QList<NotesTab>{NotesTab::myNotes, NotesTab::aiSummary};
    return NotesTabs::all();
}

bool MeetingView::showsFloatingBar() const {
    return m_model->isActiveMeetingBusy();
}

QString MeetingView::plainTranscript() const {
    return m_model->isActiveMeeting() ? m_services.session->finalTranscript() : m_model->currentNote().rawTranscript;
}

QList<TranscriptionResult> MeetingView::storedResults(const Note& note) const {
    if (note.structuredTranscript != m_decodedSource) {
        m_decodedSource = note.structuredTranscript;
        auto decoded = TranscriptionResult::decodeArray(note.structuredTranscript.toUtf8());
        m_decodedResults = decoded ? TranscriptEntries::sorted(std::move(decoded).value()) : QList<TranscriptionResult>();
    }
    return m_decodedResults;
}

QList<TranscriptionResult> MeetingView::transcriptResults() const {
    if (m_model->isActiveMeeting())
        return TranscriptEntries::sorted(m_services.session->transcriptionMessages());
    return storedResults(m_model->currentNote());
}

bool MeetingView::hasTranscript() const {
    if (!plainTranscript().trimmed().isEmpty())
        return true;
    return m_model->isActiveMeeting() ? !m_services.session->transcriptionMessages().isEmpty()
                                      : !storedResults(m_model->currentNote()).isEmpty();
}

void MeetingView::ensureValidTab() {
    const QList<NotesTab> tabs = availableTabs();
    if (m_model->isActiveMeeting() && m_services.session->isRecording())
        m_selectedNotesTab = NotesTab::myNotes;
    else if (!tabs.contains(m_selectedNotesTab))
        m_selectedNotesTab = tabs.value(0, NotesTab::myNotes);
}

void MeetingView::selectAISummaryIfReady() {
    if (m_model->isActiveMeeting() && !m_services.session->aiSummary().trimmed().isEmpty())
        m_selectedNotesTab = NotesTab::aiSummary;
}

void MeetingView::focusMyNotes() {
    m_selectedNotesTab = NotesTab::myNotes;
    m_notesEditorFocusRequest = QUuid::createUuid();
    render();
    m_myNotes->setFocusTrigger(m_notesEditorFocusRequest);
}

void MeetingView::resumeShownMeeting() {
    takeTypedNotes();
    const Note note = m_model->noteForResume();
    QPointer<MeetingView> self(this);
    m_services.session->resumeMeeting(note, [self](std::optional<QUuid> id) {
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
    // A refusal because another meeting runs reaches the user as the session's message instead.
    const auto error = m_services.recordingManager->error();
    if (!error)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Recording Error"), error->description,
                                  QMessageBox::Ok, this);
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

void MeetingView::copyTranscript() {
    TranscriptEntries::copyTranscript(transcriptResults(), plainTranscript(), *m_services.pasteboard);
}

void MeetingView::scheduleRefresh() {
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // Published values change after their will-change signal: read them on the next turn.
    QMetaObject::invokeMethod(this, &MeetingView::refresh, Qt::QueuedConnection);
}

void MeetingView::refresh() {
    m_refreshScheduled = false;
    const bool active = m_model->isActiveMeeting();
    if (active != m_wasActive) {
        m_wasActive = active;
        m_model->cancelPendingSave();
        ensureValidTab();
        if (!active)
            m_model->syncFromStoredNote();
    }
    if (const bool recording = m_services.session->isRecording(); recording != m_wasRecording) {
        m_wasRecording = recording;
        ensureValidTab();
    }
    const bool generating = m_services.session->isGeneratingAISummary();
    if (m_wasGenerating && !generating)
        selectAISummaryIfReady();
    m_wasGenerating = generating;
    if (const QDateTime updatedAt = m_model->currentNote().updatedAt; updatedAt != m_lastUpdatedAt) {
        m_lastUpdatedAt = updatedAt;
        m_model->syncFromStoredNote();
    }
    render();
}

void MeetingView::render() {
    const bool active = m_model->isActiveMeeting();
    const Note current = m_model->currentNote();
    m_date->setText(headerDate(current.createdAt));
    m_titleField->setTitle(m_model->editedTitle());

    m_tabSwitch->setVisible(!(active && m_services.session->isRecording()));
    m_tabSwitch->setTabs(availableTabs());
    m_tabSwitch->setSelectedTab(m_selectedNotesTab);
    switch (m_selectedNotesTab) {
    case NotesTab::transcript:
        m_content->setCurrentWidget(m_transcript);
        break;
    case NotesTab::myNotes:
        m_content->setCurrentWidget(m_myNotes);
        break;
    case NotesTab::aiSummary:
        m_content->setCurrentWidget(m_aiSummary);
        break;
    }

    m_askAI->setTranscript(plainTranscript());
    m_askAI->setMeetingTitle(m_model->editedTitle());
    m_resume->setVisible(!active);
    m_myNotes->view().setMarkdownText(m_model->editedNotes());
    m_aiSummary->view().setMarkdownText(m_model->editedAINotes());
    if (m_selectedNotesTab == NotesTab::transcript)
        renderTranscript();
    renderStatusLine();
    renderFloatingBar();
}

void MeetingView::renderTranscript() {
    const QList<TranscriptionResult> results = transcriptResults();
    m_transcript->showTranscript(hasTranscript(), TranscriptEntries::groupedEntries(results), plainTranscript());
}

void MeetingView::renderStatusLine() {
    std::optional<std::pair<QString, QString>> texts;
    if (m_model->isActiveMeeting() && m_services.session->isGeneratingAISummary())
        texts = {QStringLiteral("AI is thinking"), m_services.session->generationProgress()};
    else if (m_model->isActiveMeeting() && m_services.session->isWaitingForTranscription())
        texts = {QStringLiteral("Finalizing transcript"), QStringLiteral("Preparing notes...")};
    if (!texts) {
        delete m_status;
        m_status = nullptr;
        return;
    }
    if (m_status) {
        m_status->setTexts(texts->first, texts->second);
        return;
    }
    m_status = new AIGenerationStatusView(texts->first, texts->second, this);
    m_padded->insertWidget(1, m_status);
}

void MeetingView::renderFloatingBar() {
    const bool shown = showsFloatingBar() && m_services.makeFloatingBar;
    if (!shown) {
        delete m_floatingBar;
        m_floatingBar = nullptr;
        m_barRow->setContentsMargins(16, 0, 16, 0);
        return;
    }
    if (m_floatingBar)
        return;
    m_floatingBar = m_services.makeFloatingBar(*m_services.session, this);
    m_barRow->setContentsMargins(16, 12, 16, 20);
    m_barRow->addWidget(m_floatingBar, 0, Qt::AlignHCenter);
}

void MeetingView::restyle() {
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Color::windowBackground());
    setPalette(colors);
    ScreenText::setColor(*m_date, Color::secondaryText());
    m_titleField->restyle();
    m_tabSwitch->restyle();
    m_transcript->restyle();
    update();
}

void MeetingView::applyDebounceSetting() {
    const double seconds = m_services.defaults->doubleValue(EditorSettings::markdownDebounceSecondsKey);
    m_myNotes->view().setDebounceInterval(seconds);
    m_aiSummary->view().setDebounceInterval(seconds);
}

void MeetingView::appear() {
    if (m_appeared)
        return;
    m_appeared = true;
    ensureValidTab();
    m_navigationState.presentedMeetingID = m_model->meeting().id;
    m_theme->applyColorSchemeTheme(Appearance::shared().isDark());
    installKeyboardMonitor();
    m_model->syncFromStoredNote();
    render();
}

void MeetingView::disappear() {
    if (!m_appeared)
        return;
    m_appeared = false;
    // Another meeting's screen may already have claimed it.
    if (m_navigationState.presentedMeetingID() == m_model->meeting().id)
        m_navigationState.presentedMeetingID = std::nullopt;
    removeKeyboardMonitor();
    leave();
}

void MeetingView::takeTypedNotes() {
    m_myNotes->view().reportTypedText();
    m_aiSummary->view().reportTypedText();
}

void MeetingView::leave() {
    takeTypedNotes();
    m_model->leave();
}

void MeetingView::installKeyboardMonitor() {
    m_keyboardMonitor = std::make_unique<KeyboardMonitor>(
        [theme = m_theme](QKeyEvent* event) { return theme->handleFontSizeKey(event); });
}

void MeetingView::removeKeyboardMonitor() {
    m_keyboardMonitor.reset();
}

void MeetingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (QWidget* top = window(); top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    appear();
}

void MeetingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        disappear();
}

void MeetingView::mousePressEvent(QMouseEvent* event) {
    // A click beside the title field ends its editing, which commits it.
    if (m_titleField->isEditing())
        m_titleField->endEditing();
    QWidget::mousePressEvent(event);
}

bool MeetingView::eventFilter(QObject* watched, QEvent* event) {
    // The window may be kept open by whoever handles its close; the edits are saved either way.
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        leave();
    return QWidget::eventFilter(watched, event);
}

/*
 * Builds the settings for choosing a transcription engine, then mirrors the recording manager, the
 * OpenAI manager and the provider checks into them. Controls act straight on those objects, whose
 * change notices schedule refresh(), which reads the values back into the widgets. The pane's own
 * state is small: the Whisper download being watched and the reason a download failed.
 * Construction has a fixed order, since connecting and refreshing use the widgets that build()
 * creates. Event filters on the Whisper card and the Parakeet section ask the manager for its
 * current state when either is shown.
 */
#include "TranscriptionPane.h"

#include "ProviderChecks.h"
#include "SettingsLockNotice.h"
#include "SettingsResultView.h"
#include "SettingsSection.h"
#include "SettingsStyle.h"
#include "TranscriptionPaneTexts.h"
#include "WhisperModelStatusCard.h"

#include "ai/OpenAIManager.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "transcription/RecordingManager.h"
#include "transcription/WhisperModelOption.h"
#include "ui/components/Color.h"
#include "ui/components/FocusKeepingButton.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/components/Picker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* calloutLabel(const QString& text, QWidget* parent) {
    auto* label = SettingsStyle::secondaryLabel(text, parent);
    label->setFont(SettingsStyle::font(parent, 12));
    return label;
}

} // namespace

// Subscribers schedule a refresh instead of running one, so a notice sent in the middle of a
// change does not make the pane read half-changed values. The collaborators are held by reference
// and must outlive the pane.
TranscriptionPane::TranscriptionPane(Collaborators collaborators, QWidget* parent)
    : QWidget(parent), m_services(collaborators) {
    build();
    connectControls();
    const auto refreshLater = [this] { m_refresh.schedule(); };
    m_subscriptions.push_back(m_services.recordingManager.subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_services.openAIManager.subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_services.providerChecks.subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_services.isRecording.subscribe([this](bool) { m_refresh.schedule(); }));
    m_subscriptions.push_back(m_services.recordingManager.modelLoadFailure.subscribe(
        [this](const std::optional<QString>&) { m_refresh.schedule(); }));
    // A failed download publishes its error right after it leaves the running downloads.
    m_subscriptions.push_back(m_services.recordingManager.error.subscribe([this](const std::optional<Error>& error) {
        // The error is taken as the watched model's only if that model is no longer downloading.
        // refreshWhisper() drops the watch once a download has ended, so a refresh that ran
        // between the end and the error would lose the reason.
        if (error && m_watchedDownload &&
            !m_services.recordingManager.currentlyDownloadingModels().contains(*m_watchedDownload))
            downloadFailed(error->description);
    }));
    // Label colours and the Parakeet symbol's pixmap are set in refresh(), so a palette change
    // needs a whole pass; otherwise they would keep the old colours.
    PaletteRestyler::attach(this, [this] { refresh(); });
    // The key field shows the OpenAI key whichever provider writes the notes.
    m_services.openAIManager.loadCredentialIfNeeded(APIProvider::openAI);
    refresh();
}

TranscriptionPane::~TranscriptionPane() = default;

// Creates the sections of all engines once, whichever is selected. refresh() then only shows and
// hides them, so the widget pointers stay valid when the engine changes.
void TranscriptionPane::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    // A lock text for this pane has to exist, because the result of message() is dereferenced at
    // once.
    m_lockNotice = new SettingsLockNotice(*SettingsLockNotice::message(SettingsPane::transcription), this);
    layout->addWidget(m_lockNotice);

    // The sections share one container so that refresh() can disable them with a single call. The
    // lock notice sits outside it and stays enabled while a recording runs.
    m_sections = new QWidget(this);
    m_sections->setObjectName(QStringLiteral("transcriptionSections"));
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(18);
    layout->addWidget(m_sections);

    m_engineSection = new SettingsSection(QStringLiteral("Transcription"), m_sections);
    m_engineSection->setObjectName(QStringLiteral("engineSection"));
    m_enginePicker = new Picker;
    m_enginePicker->setObjectName(QStringLiteral("enginePicker"));
    m_enginePicker->setMinimumWidth(220);
    // Order and data both matter: chooseEngine() uses an item's index to look up allCases, while
    // refresh() finds the current item by its raw value. Sorting the items or inserting one here
    // would select the wrong engine.
    for (const auto method : TranscriptionMethods::allCases)
        m_enginePicker->addItem(TranscriptionPaneTexts::engineTitle(method), TranscriptionMethods::rawValue(method));
    m_engineSection->content()->addWidget(
        SettingsSection::row(QStringLiteral("Engine"), m_enginePicker, m_engineSection));
    sections->addWidget(m_engineSection);

    buildWhisperSection(m_sections);
    buildParakeetSection(m_sections);
    buildCredentialsSection(m_sections);
    for (auto* section : {m_whisperSection, m_parakeetSection, m_credentialsSection})
        sections->addWidget(section);

    m_requirementsSection = new SettingsSection(QStringLiteral("Requirements"), m_sections);
    m_requirementsSection->setObjectName(QStringLiteral("requirementsSection"));
    m_requirementsSection->content()->addWidget(
        SettingsStyle::plainLabel(QStringLiteral("OpenAI transcription needs an internet connection."),
                                  m_requirementsSection));
    sections->addWidget(m_requirementsSection);
}

void TranscriptionPane::buildWhisperSection(QWidget* parent) {
    m_whisperSection = new SettingsSection(QStringLiteral("Whisper"), parent);
    m_whisperSection->setObjectName(QStringLiteral("whisperSection"));
    m_whisperSection->setFooter(QStringLiteral("Models stay on this computer. Download once, then transcribe offline."));
    m_modelPicker = new Picker;
    m_modelPicker->setObjectName(QStringLiteral("whisperModelPicker"));
    m_modelPicker->setMinimumWidth(220);
    // The option's id travels as item data: chooseWhisperModel() stores it as the selected model,
    // and refreshWhisper() searches for it to set the current item.
    for (const auto& option : WhisperModelOption::all())
        m_modelPicker->addItem(option.title, option.id);
    m_modelDetail = SettingsStyle::secondaryLabel(QString(), m_whisperSection);
    m_modelDetail->setObjectName(QStringLiteral("whisperModelDetail"));
    m_card = new WhisperModelStatusCard(m_whisperSection);
    m_card->setObjectName(QStringLiteral("whisperModelCard"));
    // Lets eventFilter() see when the card is shown, which also happens when its section or the
    // whole pane becomes visible.
    m_card->installEventFilter(this);
    auto* rows = m_whisperSection->content();
    rows->addWidget(SettingsSection::row(QStringLiteral("Model"), m_modelPicker, m_whisperSection));
    rows->addWidget(m_modelDetail);
    rows->addWidget(m_card);
}

void TranscriptionPane::buildParakeetSection(QWidget* parent) {
    m_parakeetSection = new SettingsSection(QStringLiteral("Parakeet"), parent);
    m_parakeetSection->setObjectName(QStringLiteral("parakeetSection"));
    m_parakeetSection->installEventFilter(this);
    auto* status = new QHBoxLayout;
    status->setSpacing(12);
    status->addWidget(SettingsStyle::secondaryLabel(QStringLiteral("Status"), m_parakeetSection, false));
    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    m_parakeetSymbol = new QLabel(m_parakeetSection);
    // Matches the 16-pixel symbol refresh() draws, so the status text does not shift when the
    // symbol changes.
    m_parakeetSymbol->setFixedSize(16, 16);
    m_parakeetStatus = SettingsStyle::plainLabel(QString(), m_parakeetSection, false);
    m_parakeetStatus->setObjectName(QStringLiteral("parakeetStatus"));
    label->addWidget(m_parakeetSymbol);
    label->addWidget(m_parakeetStatus);
    status->addLayout(label);
    status->addStretch(1);
    auto* rows = m_parakeetSection->content();
    rows->addLayout(status);
    m_parakeetFailure = SettingsStyle::plainLabel(QString(), m_parakeetSection);
    m_parakeetFailure->setObjectName(QStringLiteral("parakeetFailure"));
    // The reason is text from outside the pane. A QLabel left to detect the format could render
    // markup-like characters in it instead of showing them.
    m_parakeetFailure->setTextFormat(Qt::PlainText);
    rows->addWidget(m_parakeetFailure);
    // Another try of the download and load: the pane's way back from a failure.
    m_parakeetRetry = new QPushButton(QStringLiteral("Try Again"), m_parakeetSection);
    m_parakeetRetry->setObjectName(QStringLiteral("parakeetRetryButton"));
    m_parakeetRetry->setAccessibleName(QStringLiteral("Try Again to download and load the Parakeet model"));
    FocusRingOverlay::attach(m_parakeetRetry, SettingsStyle::buttonRadius);
    // Leaves 48 pixels beyond the text: a label 60 pixels wide gives a minimum width of 108.
    m_parakeetRetry->setMinimumWidth(m_parakeetRetry->fontMetrics().horizontalAdvance(m_parakeetRetry->text()) + 48);
    auto* retry = new QHBoxLayout;
    retry->addWidget(m_parakeetRetry);
    retry->addStretch(1);
    rows->addLayout(retry);
    m_parakeetDownloadCallout = calloutLabel(QString(), m_parakeetSection);
    m_parakeetDownloadCallout->setObjectName(QStringLiteral("parakeetDownloadCallout"));
    rows->addWidget(m_parakeetDownloadCallout);
    rows->addWidget(
        calloutLabel(QStringLiteral("This is the fastest local option once the model is ready."), m_parakeetSection));
}

void TranscriptionPane::buildCredentialsSection(QWidget* parent) {
    m_credentialsSection = new SettingsSection(QStringLiteral("OpenAI Credentials"), parent);
    m_credentialsSection->setObjectName(QStringLiteral("openAICredentialsSection"));
    m_credentialsSection->setFooter(QStringLiteral("This is the same OpenAI API key used in AI settings whenever "
                                                   "OpenAI is selected as the summary provider."));
    m_keyField = new QLineEdit;
    m_keyField->setObjectName(QStringLiteral("transcriptionKeyField"));
    // Masks only the display. text() still returns the real key, which refresh() relies on when it
    // compares the field with the stored key.
    m_keyField->setEchoMode(QLineEdit::Password);
    m_keyField->setPlaceholderText(QStringLiteral("sk-..."));
    SettingsStyle::styleTextField(m_keyField);
    auto* rows = m_credentialsSection->content();
    rows->addWidget(SettingsSection::row(QStringLiteral("OpenAI API key"), m_keyField, m_credentialsSection));

    m_testButton = new FocusKeepingButton<QPushButton>(QStringLiteral("Test Key"), m_credentialsSection);
    m_testButton->setObjectName(QStringLiteral("transcriptionTestButton"));
    m_clearButton = new QPushButton(QStringLiteral("Clear"), m_credentialsSection);
    m_clearButton->setObjectName(QStringLiteral("transcriptionClearButton"));
    for (auto* button : {m_testButton, m_clearButton})
        FocusRingOverlay::attach(button, SettingsStyle::buttonRadius);
    // Wide enough for "Testing…" too, so the row keeps still while a test runs.
    const auto& metrics = m_testButton->fontMetrics();
    m_testButton->setMinimumWidth(qMax(metrics.horizontalAdvance(QStringLiteral("Test Key")),
                                       metrics.horizontalAdvance(QStringLiteral("Testing…"))) +
                                  48);
    m_clearButton->setMinimumWidth(m_clearButton->fontMetrics().horizontalAdvance(m_clearButton->text()) + 48);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_testButton);
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    rows->addLayout(buttons);

    m_testResult = new SettingsResultView(m_credentialsSection);
    m_testResult->setObjectName(QStringLiteral("transcriptionTestResult"));
    rows->addWidget(m_testResult);
}

// Uses the signals Qt sends for user actions only: activated, not currentIndexChanged, and
// textEdited, not textChanged. When refresh() sets an index or the key text, nothing is written
// back, so there is no loop. activated also fires when the current item is picked again.
void TranscriptionPane::connectControls() {
    connect(m_enginePicker, &QComboBox::activated, this, [this](int index) { chooseEngine(index); });
    connect(m_modelPicker, &QComboBox::activated, this, [this](int index) { chooseWhisperModel(index); });
    connect(m_card, &WhisperModelStatusCard::downloadRequested, this, [this] { downloadSelectedWhisperModel(); });
    connect(m_card, &WhisperModelStatusCard::refreshRequested, this,
            [this] { m_services.recordingManager.refreshModelStatus(); });
    connect(m_parakeetRetry, &QPushButton::clicked, this, [this] { m_services.recordingManager.loadLocalModelNow(); });
    connect(m_keyField, &QLineEdit::textEdited, this, [this](const QString& text) { setKey(text); });
    connect(m_testButton, &QPushButton::clicked, this, [this] { m_services.providerChecks.testTranscriptionAPIKey(); });
    connect(m_clearButton, &QPushButton::clicked, this, [this] { clearKey(); });
}

// Asks for fresh state when a watched widget appears: the card has both the downloaded models and
// the model status looked up, the Parakeet section only the status. The event is passed on, so
// showing proceeds as usual.
bool TranscriptionPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto& manager = m_services.recordingManager;
        if (watched == m_card)
            manager.refreshDownloadedModels();
        if (watched == m_card || watched == m_parakeetSection)
            manager.refreshModelStatus();
    }
    return QWidget::eventFilter(watched, event);
}

// Sets the widgets from the collaborators' current values and can be repeated at any time. It
// writes nothing back itself, though showing a section can make eventFilter() call the manager.
void TranscriptionPane::refresh() {
    auto& manager = m_services.recordingManager;
    auto& checks = m_services.providerChecks;
    const bool recording = m_services.isRecording();
    m_lockNotice->setVisible(recording);
    m_sections->setEnabled(!recording);

    const TranscriptionMethod method = manager.transcriptionMethod();
    // An unknown value makes findData() return -1, which leaves the picker without a selection.
    m_enginePicker->setCurrentIndex(m_enginePicker->findData(TranscriptionMethods::rawValue(method)));
    m_engineSection->setFooter(TranscriptionPaneTexts::engineFooter(method));
    // Showing a hidden section can deliver its Show event at once, so eventFilter() may call the
    // manager in the middle of this pass. The notices that follow only schedule another refresh
    // and do not re-enter this one.
    m_whisperSection->setVisible(method == TranscriptionMethod::whisperKit);
    m_parakeetSection->setVisible(method == TranscriptionMethod::fluidAudio);
    m_credentialsSection->setVisible(method == TranscriptionMethod::openAI);
    m_requirementsSection->setVisible(method == TranscriptionMethod::openAI);
    refreshWhisper();

    // A load that failed says why until the next one starts.
    const auto loadFailure = manager.modelLoadFailure();
    const auto parakeet = TranscriptionPaneTexts::parakeetStatus(
        manager.isTranscriptionModelLoading(), manager.transcriptionModelLoaded(), loadFailure.has_value());
    m_parakeetFailure->setVisible(loadFailure.has_value());
    // Hidden while a load runs, so the button cannot ask for a second load on top of the first.
    m_parakeetRetry->setVisible(loadFailure.has_value() && !manager.isTranscriptionModelLoading());
    // Says what the status says: a promise of a download would contradict a model
    // that is ready, or the failure shown above it.
    m_parakeetDownloadCallout->setText(parakeet.callout);
    m_parakeetDownloadCallout->setVisible(!parakeet.callout.isEmpty());
    m_parakeetFailure->setText(loadFailure.value_or(QString()));
    SettingsStyle::setTextColor(m_parakeetFailure, recording ? Color::secondaryText() : Color::error());
    // Dimmed with the rest of the pane while it is locked.
    const QColor parakeetColor = recording ? Color::secondaryText() : parakeet.color;
    m_parakeetStatus->setText(parakeet.text);
    SettingsStyle::setTextColor(m_parakeetStatus, parakeetColor);
    m_parakeetSymbol->setPixmap(SettingsStyle::symbol(parakeet.symbol, 16, parakeetColor, m_parakeetSymbol));

    const QString key = m_services.openAIManager.m_apiKey();
    // setText() moves the cursor to the end and drops the undo history. Typing stores each edit
    // through setKey(), so the texts already match and the field is left alone; only a key changed
    // elsewhere is written into it.
    if (m_keyField->text() != key)
        m_keyField->setText(key);
    const bool testing = checks.isTestingTranscriptionAPIKey();
    m_testButton->setText(testing ? QStringLiteral("Testing…") : QStringLiteral("Test Key"));
    // Both buttons need a key and no running test. A key of blanks alone counts as empty here, but
    // the field still shows it as stored.
    const bool usable = !testing && !key.trimmed().isEmpty();
    m_testButton->setEnabled(usable);
    m_clearButton->setEnabled(usable);
    m_testResult->setVisible(checks.showTranscriptionAPIKeyTestResult());
    m_testResult->setResult(checks.transcriptionAPIKeyValid(), checks.transcriptionAPIKeyTestMessage());
}

// Collects the selected model's flags for the card and keeps the download watch in step with them.
// refresh() calls it whichever engine is selected, so the watch is kept up even while the Whisper
// section is hidden.
void TranscriptionPane::refreshWhisper() {
    auto& manager = m_services.recordingManager;
    const QString selected = manager.whisperKitModelSize();
    // A stored id that matches no known option hides the detail line, and the card falls back to
    // the title "Selected model".
    const auto option = WhisperModelOption::withId(selected);
    m_modelPicker->setCurrentIndex(m_modelPicker->findData(selected));
    m_modelDetail->setVisible(option.has_value());
    m_modelDetail->setText(option ? option->detail : QString());

    WhisperModelStatus::Flags flags;
    flags.isDownloaded = manager.downloadedModels().contains(selected);
    flags.isDownloading = manager.currentlyDownloadingModels().contains(selected);
    flags.isLoaded = manager.transcriptionModelLoaded();
    flags.isLoading = manager.isTranscriptionModelLoading();
    // A failed load stays shown until another starts: the selected model's, or a newly picked one's.
    const auto loadFailure = manager.modelLoadFailure();
    // Any held reason counts, even an empty one, since only its presence is tested. A running
    // download or load masks it, so the card shows the new attempt rather than the old failure.
    flags.loadFailed = loadFailure && !flags.isDownloading && !flags.isLoading;
    if (flags.isDownloading) {
        // Watching starts here as well as on the click, so a download already running when the
        // pane opens or the model is picked can report its failure too.
        m_watchedDownload = selected;
        m_downloadFailure.clear();
    } else {
        // Ended without an error: it succeeded, or it was another model's.
        m_watchedDownload.reset();
    }
    // A model without a progress entry counts as 0 percent.
    m_card->setStatus(option ? option->title : QStringLiteral("Selected model"), flags,
                      manager.modelDownloadProgress().value(selected, 0.0f));
    // The failed load is the card's own state; a download the user asked for says why it failed.
    m_card->setFailureMessage(m_downloadFailure);
}

// The index must come from the engine picker, whose items follow allCases; it is not checked here.
void TranscriptionPane::chooseEngine(int index) {
    auto& manager = m_services.recordingManager;
    manager.setTranscriptionMethod(TranscriptionMethods::allCases[std::size_t(index)]);
    manager.refreshDownloadedModels();
    manager.refreshModelStatus();
}

void TranscriptionPane::chooseWhisperModel(int index) {
    auto& manager = m_services.recordingManager;
    manager.whisperKitModelSize = m_modelPicker->itemData(index).toString();
    // The previous model's download may still be running. Were it still watched, its failure would
    // appear on the card of the newly picked model. If the new model is downloading as well, the
    // next refreshWhisper() starts watching it.
    m_watchedDownload.reset();
    m_downloadFailure.clear();
    manager.refreshDownloadedModels();
    manager.refreshModelStatus();
}

// Starts the selected model's download for the card's request, at most one at a time for the same
// id. Other models may be downloading meanwhile.
void TranscriptionPane::downloadSelectedWhisperModel() {
    auto& manager = m_services.recordingManager;
    const QString id = manager.whisperKitModelSize();
    // A second click before the card has caught up starts nothing.
    if (manager.currentlyDownloadingModels().contains(id))
        return;
    // Set before the download is started, so an error published during the call already finds its
    // model watched.
    m_watchedDownload = id;
    m_downloadFailure.clear();
    // The failure shown was the last attempt's; this one reports its own.
    m_card->setFailureMessage(QString());
    manager.downloadWhisperKitModel(id);
}

// Ends the watch, so a later error is not taken for this download's, and keeps the reason for the
// next refreshWhisper() to hand to the card.
void TranscriptionPane::downloadFailed(const QString& reason) {
    m_watchedDownload.reset();
    m_downloadFailure = reason;
    m_refresh.schedule();
}

// Runs at each edit and stores the text as typed, without trimming. Earlier test results are
// hidden because they were about the previous key; the flag tells whether the summary provider is
// OpenAI and so shares that key.
void TranscriptionPane::setKey(const QString& key) {
    auto& manager = m_services.openAIManager;
    const bool summaryUsesOpenAI = manager.selectedProvider() == APIProvider::openAI;
    manager.m_apiKey = key;
    m_services.providerChecks.hideCredentialTestResults(APIProvider::openAI, summaryUsesOpenAI);
}

void TranscriptionPane::clearKey() {
    auto& manager = m_services.openAIManager;
    // Read before the credential is cleared, so both the hiding of results and the notification
    // below go by the provider selected at the click.
    const bool summaryUsesOpenAI = manager.selectedProvider() == APIProvider::openAI;
    manager.clearCredential(APIProvider::openAI);
    m_services.providerChecks.hideCredentialTestResults(APIProvider::openAI, summaryUsesOpenAI);
    // With another summary provider the cleared key matters to transcription alone, so no change
    // of the AI settings is announced.
    if (summaryUsesOpenAI)
        m_services.center.post(CommandNames::APISettingsChanged);
}

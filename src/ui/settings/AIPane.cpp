/*
 * Lets the user choose the summary provider and edit its server address, credential and model,
 * with a test of the connection. User actions write to the manager and the checks; their change
 * notices, like those of validation, connectivity and recording, only schedule a refresh.
 * refresh() then copies the whole state into the controls, so the handlers need not update widgets
 * themselves. Each time the pane is shown it also looks for LM Studio on a worker thread, and the
 * answer comes back by way of the same scheduled refresh.
 */
#include "AIPane.h"

#include "AIModelSection.h"
#include "AIPaneTexts.h"
#include "ConnectivityMonitor.h"
#include "OpenRouterValidation.h"
#include "ProviderChecks.h"
#include "SettingsLockNotice.h"
#include "SettingsResultView.h"
#include "SettingsSection.h"
#include "SettingsStyle.h"

#include "ai/AppleIntelligenceService.h"
#include "ai/OpenAIManager.h"
#include "ai/ProviderTraits.h"
#include "platform/CommandNames.h"
#include "platform/MainThreadCallback.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadPool.h"
#include "ui/components/FocusKeepingButton.h"
#include "ui/components/FocusRingOverlay.h"
#include "ui/components/NoticeBanner.h"
#include "ui/components/Picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The order matters. Filling the provider picker in build() moves its index from -1 to 0, which
// would select the first provider if connectControls() had run before. The direct refresh() at the
// end gives the controls their values without waiting for a first change notice.
AIPane::AIPane(Collaborators collaborators, QWidget* parent) : QWidget(parent), m_services(std::move(collaborators)) {
    build();
    connectControls();
    const auto refreshLater = [this] { m_refresh.schedule(); };
    m_subscriptions.push_back(m_services.manager.subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_services.providerChecks.subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_services.openRouterValidation.subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_services.connectivity.subscribeWillChange(refreshLater));
    m_subscriptions.push_back(m_services.isRecording.subscribe([this](bool) { m_refresh.schedule(); }));
    refresh();
}

AIPane::~AIPane() = default;

void AIPane::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    // The message is dereferenced unchecked, so SettingsLockNotice must have one for the AI pane.
    m_lockNotice = new SettingsLockNotice(*SettingsLockNotice::message(SettingsPane::ai), this);
    layout->addWidget(m_lockNotice);

    // The sections share this parent so that refresh() can disable them together. The lock notice
    // lies outside it and stays enabled.
    m_sections = new QWidget(this);
    m_sections->setObjectName(QStringLiteral("aiSections"));
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(18);
    layout->addWidget(m_sections);

    m_providerSection = new SettingsSection(QStringLiteral("Provider"), m_sections);
    m_providerSection->setObjectName(QStringLiteral("providerSection"));
    m_providerPicker = new Picker;
    m_providerPicker->setObjectName(QStringLiteral("providerPicker"));
    m_providerPicker->setMinimumWidth(220);
    // Items follow allCases, because the handler turns an index back into a provider by position.
    // The raw value is stored as data as well, and refresh() finds the current provider by it.
    for (const auto provider : APIProviders::allCases)
        m_providerPicker->addItem(APIProviders::rawValue(provider), APIProviders::rawValue(provider));
    m_providerSection->content()->addWidget(
        SettingsSection::row(QStringLiteral("Summary provider"), m_providerPicker, m_providerSection));
    sections->addWidget(m_providerSection);

    m_serverSection = new SettingsSection(QStringLiteral("Server"), m_sections);
    m_serverSection->setObjectName(QStringLiteral("serverSection"));
    m_baseURLField = new QLineEdit;
    m_baseURLField->setObjectName(QStringLiteral("baseURLField"));
    SettingsStyle::styleTextField(m_baseURLField);
    m_serverSection->content()->addWidget(SettingsSection::row(QStringLiteral("Base URL"), m_baseURLField, m_serverSection));
    m_baseURLHelp = SettingsStyle::secondaryLabel(QString(), m_serverSection);
    m_serverSection->content()->addWidget(m_baseURLHelp);
    sections->addWidget(m_serverSection);

    // The header is empty here because it depends on the provider; refresh() sets it together with
    // the footer.
    m_credentialsSection = new SettingsSection(QString(), m_sections);
    m_credentialsSection->setObjectName(QStringLiteral("credentialsSection"));
    m_credentialRow = new QWidget(m_credentialsSection);
    auto* credential = new QHBoxLayout(m_credentialRow);
    credential->setContentsMargins(0, 0, 0, 0);
    credential->setSpacing(12);
    m_credentialTitle = SettingsStyle::plainLabel(QString(), m_credentialRow, false);
    m_credentialField = new QLineEdit(m_credentialRow);
    m_credentialField->setObjectName(QStringLiteral("credentialField"));
    SettingsStyle::styleTextField(m_credentialField);
    m_credentialField->setEchoMode(QLineEdit::Password);
    m_credentialTitle->setObjectName(QStringLiteral("credentialTitle"));
    m_credentialTitle->setBuddy(m_credentialField);
    credential->addWidget(m_credentialTitle);
    credential->addWidget(m_credentialField, 1);
    m_credentialsSection->content()->addWidget(m_credentialRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Pressed from the keyboard, it keeps the keyboard while its test runs.
    m_testButton = new FocusKeepingButton<QPushButton>(m_credentialsSection);
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_clearButton = new QPushButton(QStringLiteral("Clear"), m_credentialsSection);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    for (auto* button : {m_testButton, m_clearButton})
        FocusRingOverlay::attach(button, SettingsStyle::buttonRadius);
    // Wide enough for every title it takes, so the row keeps still while a test runs.
    int widest = 0;
    for (const auto provider : APIProviders::allCases)
        widest = qMax(
            widest, m_testButton->fontMetrics().horizontalAdvance(AIPaneTexts::of(provider).testButtonTitle));
    // The 32 is room around the text: a widest title of 100 pixels makes the button at least 132
    // wide.
    m_testButton->setMinimumWidth(widest + 32);
    m_clearButton->setMinimumWidth(m_clearButton->fontMetrics().horizontalAdvance(m_clearButton->text()) + 48);
    buttons->addWidget(m_testButton);
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    m_credentialsSection->content()->addLayout(buttons);
    m_testResult = new SettingsResultView(m_credentialsSection);
    m_testResult->setObjectName(QStringLiteral("testResult"));
    m_credentialsSection->content()->addWidget(m_testResult);
    m_keychainFailures = new NoticeBanner(m_credentialsSection);
    m_keychainFailures->setObjectName(QStringLiteral("keychainFailures"));
    m_keychainFailures->layout()->setContentsMargins(0, 0, 0, 0);
    m_credentialsSection->content()->addWidget(m_keychainFailures);
    sections->addWidget(m_credentialsSection);

    m_modelSection = new AIModelSection(m_services.manager, m_services.providerChecks,
                                        m_services.openRouterValidation, m_services.connectivity,
                                        m_services.center, m_sections);
    m_modelSection->setObjectName(QStringLiteral("modelSection"));
    sections->addWidget(m_modelSection);
}

void AIPane::connectControls() {
    // Only the user's choice arrives here, since refresh() blocks the picker's signals while it
    // sets the index.
    connect(m_providerPicker, &QComboBox::currentIndexChanged, this,
            [this](int index) { selectProvider(APIProviders::allCases[std::size_t(index)]); });
    // textEdited leaves out setText(), so the values that refresh() puts into the two fields do
    // not come back as edits and hide a test result.
    connect(m_baseURLField, &QLineEdit::textEdited, this, [this](const QString& text) { setBaseURL(text); });
    connect(m_credentialField, &QLineEdit::textEdited, this, [this](const QString& text) { setCredential(text); });
    connect(m_testButton, &QPushButton::clicked, this, [this] { m_services.providerChecks.runProviderTest(); });
    connect(m_clearButton, &QPushButton::clicked, this, [this] { clearProviderCredential(); });
    // The banner reports a dismissed message by its text, which is matched with the manager's
    // failures to find the account. Without a match nothing is dismissed.
    connect(m_keychainFailures, &NoticeBanner::dismissed, this, [this](const QString& message) {
        if (const auto account = KeychainFailure::accountToldBy(m_services.manager.keychainFailures(), message))
            m_services.manager.dismissKeychainFailure(*account);
    });
}

// A show event comes each time the pane appears, so LM Studio installed or removed in the meantime
// is noticed the next time.
void AIPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    lookUpLMStudio();
}

void AIPane::lookUpLMStudio() {
    // The lookup is optional; without one the stored answer is left as it is.
    if (!m_services.isLMStudioInstalled)
        return;
    // Looking means reading the process list and folders: never on the main thread.
    auto answer = mainThreadCallback<bool>(this, [this](bool installed) {
        m_isLMStudioInstalled = installed;
        m_refresh.schedule();
    });
    // The job takes copies of the lookup and the callback instead of the pane, so it touches no
    // widget and no member from the worker thread.
    ThreadPool::runUtility([lookup = m_services.isLMStudioInstalled, answer] { answer(lookup()); });
}

// Can run at any time and any number of times: it sets each control from the current state and
// keeps nothing from the run before. Controls whose change would otherwise count as a user's
// choice are blocked or set in a way that sends no edit.
void AIPane::refresh() {
    auto& manager = m_services.manager;
    auto& checks = m_services.providerChecks;
    const APIProvider provider = manager.selectedProvider();
    const bool recording = m_services.isRecording();

    m_lockNotice->setVisible(recording);
    m_sections->setEnabled(!recording);

    {
        const QSignalBlocker blocker(m_providerPicker);
        m_providerPicker->setCurrentIndex(m_providerPicker->findData(APIProviders::rawValue(provider)));
    }
    const auto hint = AppleIntelligenceService::setupHint(m_services.onDeviceModel);
    // The hint appears only when the lookup has answered that LM Studio is not installed and there
    // is a hint for the on-device model; otherwise an empty text clears the footer.
    m_providerSection->setFooter(m_isLMStudioInstalled == false && hint ? *hint : QString());

    const bool hasServer = AIPaneTexts::hasServerSection(provider);
    m_serverSection->setVisible(hasServer);
    if (hasServer) {
        // The address is dereferenced unchecked, so each provider that hasServerSection() accepts
        // must have an address property.
        const QString baseURL = manager.addressProperty(provider)->value();
        // Writing the same text again would move the cursor to the end, so a field the user is
        // typing in is left alone once the manager holds its text.
        if (m_baseURLField->text() != baseURL)
            m_baseURLField->setText(baseURL);
        m_baseURLField->setPlaceholderText(AIPaneTexts::defaultBaseURL(provider));
        m_baseURLHelp->setText(AIPaneTexts::baseURLHelp(provider));
    }

    const bool hasCredential = AIPaneTexts::hasCredentialField(provider);
    const bool testing = checks.isTestingAPIKey();
    m_credentialsSection->setHeader(AIPaneTexts::credentialsSectionTitle(provider));
    m_credentialsSection->setFooter(AIPaneTexts::of(provider).credentialsSectionFooter);
    // A provider without a credential loses the field and the Clear button, while the section
    // stays, as it also holds the test button and its result.
    m_credentialRow->setVisible(hasCredential);
    m_clearButton->setVisible(hasCredential);
    if (hasCredential) {
        m_credentialTitle->setText(AIPaneTexts::of(provider).credentialFieldTitle);
        m_credentialField->setPlaceholderText(AIPaneTexts::of(provider).credentialPlaceholder);
        if (m_credentialField->text() != credentialValue())
            m_credentialField->setText(credentialValue());
    }
    m_testButton->setText(testing ? QStringLiteral("Testing…") : AIPaneTexts::of(provider).testButtonTitle);
    // Disabled during a test, so that a second one cannot be started from here before the first
    // has ended.
    m_testButton->setEnabled(!testing && !isTestInputMissing());
    // credentialValue() is empty for a provider without a credential, and a value of nothing but
    // spaces counts as empty too.
    m_clearButton->setEnabled(!testing && !credentialValue().trimmed().isEmpty());
    m_testResult->setVisible(checks.showAPIKeyTestResult());
    m_testResult->setResult(checks.apiKeyValid(), checks.apiKeyTestMessage());
    // Another provider's failures are shown again when that provider is.
    m_keychainFailures->setMessages(KeychainFailure::messages(manager.keychainFailuresOf(provider)));

    m_modelSection->refresh();
}

// Reads the manager instead of the field, so it is right even before refresh() has updated the
// field after a change of provider.
QString AIPane::credentialValue() const {
    const auto* credential = m_services.manager.credentialProperty(m_services.manager.selectedProvider());
    return credential ? credential->value() : QString();
}

// Looks at one input only. A provider that needs a key is judged by the key alone, even if it has
// an address as well; one without a key is judged by its address. With neither there is nothing to
// fill in and the test can run. Text of only spaces counts as missing.
bool AIPane::isTestInputMissing() const {
    auto& manager = m_services.manager;
    const APIProvider provider = manager.selectedProvider();
    if (ProviderTraits::of(provider).needsKey)
        return credentialValue().trimmed().isEmpty();
    if (const auto* address = manager.addressProperty(provider))
        return address->value().trimmed().isEmpty();
    return false;
}

// Both result flags are lowered because the results belong to the provider that was selected
// before. The notice is posted last, when the manager already holds the new provider.
void AIPane::selectProvider(APIProvider provider) {
    m_services.manager.selectedProvider = provider;
    m_services.providerChecks.showAPIKeyTestResult = false;
    m_services.openRouterValidation.showModelTestResult = false;
    m_services.center.post(CommandNames::APISettingsChanged);
}

void AIPane::setBaseURL(const QString& text) {
    auto& manager = m_services.manager;
    if (auto* address = manager.addressProperty(manager.selectedProvider()))
        address->set(text);
    // The last result was for the old address and says nothing about the new one.
    m_services.providerChecks.showAPIKeyTestResult = false;
}

// Stores each edit at once, for the provider selected now, and hides results that were obtained
// with the previous text.
void AIPane::setCredential(const QString& text) {
    auto& manager = m_services.manager;
    const APIProvider provider = manager.selectedProvider();
    if (auto* credential = manager.credentialProperty(provider))
        credential->set(text);
    m_services.providerChecks.hideCredentialTestResults(provider, true);
}

// The field is not emptied here: it follows on the refresh that the manager's change schedules,
// when the stored value no longer matches its text. The notice goes out after the credential is
// cleared, so a receiver that reads the manager finds the new state.
void AIPane::clearProviderCredential() {
    const APIProvider provider = m_services.manager.selectedProvider();
    m_services.manager.clearCredential(provider);
    m_services.providerChecks.hideCredentialTestResults(provider, true);
    m_services.center.post(CommandNames::APISettingsChanged);
}

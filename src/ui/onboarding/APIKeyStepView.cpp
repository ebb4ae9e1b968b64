/*
 * Shows the onboarding step in which the user picks and checks an AI provider. build creates all
 * widgets once, for local and cloud providers alike, and refresh fills them from the coordinator
 * and its OpenAIManager and shows the set that fits. User input goes the other way: it is written
 * to those two objects, whose change notices schedule another refresh. A check is run by the
 * coordinator; when it passes, the view shows a toast and starts a timer that moves the onboarding
 * on.
 */
#include "APIKeyStepView.h"

#include "APIKeyStepTexts.h"
#include "CheckButton.h"
#include "OnboardingCoordinator.h"
#include "OnboardingStep.h"
#include "OnboardingStyle.h"
#include "ProviderKind.h"
#include "SymbolLabel.h"

#include "ai/AppleIntelligenceService.h"
#include "ai/OpenAIManager.h"
#include "ai/ProviderTraits.h"
#include "ui/components/AppTextField.h"
#include "ui/components/CardView.h"
#include "ui/components/NoticeBanner.h"
#include "ui/components/Color.h"
#include "ui/components/ActivitySpinner.h"
#include "ui/components/PaletteRestyler.h"
#include "ui/components/Picker.h"
#include "ui/components/PlainKey.h"
#include "ui/components/Toast.h"
#include "ui/settings/SettingsStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The controls and texts share this width, and the wrapping labels below derive their fixed widths
// from it, so a change here carries through.
constexpr int columnWidth = 400;
constexpr int cardPadding = 16;
constexpr int rowSymbolWidth = 20;
constexpr int rowSpacing = 12;
constexpr int statusSymbolSize = 16;
constexpr int statusSpacing = 10;

// Returns a function to fetch the colour, not the colour itself, so a widget that keeps it can ask
// again after a palette change. The switch has no default, which lets the compiler warn about a
// tone added later.
OnboardingStyle::ColorSource colorOf(APIKeyStepTexts::Tone tone) {
    switch (tone) {
    case APIKeyStepTexts::Tone::success:
        return &Color::success;
    case APIKeyStepTexts::Tone::error:
        return &Color::error;
    case APIKeyStepTexts::Tone::warning:
        return &Color::warning;
    case APIKeyStepTexts::Tone::secondary:
        break;
    }
    return &Color::secondaryText;
}

// An information card's content: its header, then one row per symbol and text.
QWidget* infoCardContent(const APIKeyStepTexts::InfoCard& card) {
    // Created without a parent, because refresh hands it to the card. Everything inside is made a
    // child of it and goes when it is deleted.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolLabel(QStringLiteral("info.circle.fill"), 16, &Color::primaryAccent, content));
    header->addWidget(OnboardingStyle::label(card.header, 14, QFont::Bold, content), 1);
    column->addLayout(header);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    for (const auto& info : card.rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(rowSpacing);
        auto* symbol = new SymbolLabel(info.icon, 14, &Color::primaryAccent, content);
        symbol->setFixedWidth(rowSymbolWidth);
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        // With the constants above, the text gets 400 - 2 * 16 - 20 - 12 = 336 px.
        auto* text = OnboardingStyle::label(info.text, 14, QFont::Normal, content, &Color::secondaryText);
        text->setWordWrap(true);
        // A wrapping label measures its height at its widest; this is its width.
        text->setFixedWidth(columnWidth - 2 * cardPadding - rowSymbolWidth - rowSpacing);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    column->addLayout(rows);
    return content;
}

} // namespace

APIKeyStepView::APIKeyStepView(OnboardingCoordinator& coordinator, QWidget* toastHost, QWidget* parent)
    : QWidget(parent), m_coordinator(coordinator),
      m_toast(new Toast(QMargins(20, 0, 20, 24), toastHost, Toast::Style::success, coordinator.services().timers)),
      m_refresh(this, [this] { refresh(); }) {
    // The widgets must exist before the first refresh, which writes to nearly all of them without
    // testing for null.
    build();
    // Both objects are watched because refresh reads from both. The notice is a "will change" one,
    // so the refresh is scheduled rather than run on the spot, where it could still read the old
    // value.
    m_subscriptions.push_back(m_coordinator.subscribeWillChange([this] { m_refresh.schedule(); }));
    m_subscriptions.push_back(m_coordinator.openAIManager().subscribeWillChange([this] { m_refresh.schedule(); }));
    PaletteRestyler::attach(this, [this] { refresh(); });
    refresh();
}

APIKeyStepView::~APIKeyStepView() {
    // The toast was created on toastHost, not on this view, so the view has to delete it itself.
    delete m_toast;
}

// Texts that depend on the provider start empty here and are set by refresh. The local and the
// cloud controls take neighbouring places in the column, and refresh hides one of them.
void APIKeyStepView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    m_headerSymbol = new SymbolLabel(QString(), 32, &Color::primaryAccent, this);
    layout->addWidget(m_headerSymbol, 0, Qt::AlignHCenter);
    m_title = OnboardingStyle::label(QString(), 22, QFont::DemiBold, this);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_description = OnboardingStyle::paragraph(QString(), 14, &Color::secondaryText, this, columnWidth);
    layout->addWidget(m_description, 0, Qt::AlignHCenter);
    m_alternativeButton = OnboardingStyle::linkButton(QString(), this);
    m_alternativeButton->setObjectName(QStringLiteral("alternativeButton"));
    layout->addWidget(m_alternativeButton, 0, Qt::AlignHCenter);
    connect(m_alternativeButton, &QPushButton::clicked, this, [this] {
        // Uses the alternative stored by the last refresh, which is the one the button names.
        if (m_alternative)
            m_coordinator.selectProvider(*m_alternative);
    });

    m_localControls = buildLocalControls();
    layout->addWidget(m_localControls, 0, Qt::AlignHCenter);
    m_cloudControls = buildCloudControls();
    layout->addWidget(m_cloudControls, 0, Qt::AlignHCenter);

    m_card = new CardView(nullptr, cardPadding, 12, true, this);
    // The widget is wider than the column by the shadow's radius on both sides, so the card's face
    // keeps the column's width.
    m_card->setFixedWidth(columnWidth + 2 * CardView::shadowRadius);
    layout->addWidget(m_card, 0, Qt::AlignHCenter);

    m_link = OnboardingStyle::linkButton(QString(), this);
    m_link->setObjectName(QStringLiteral("helpLink"));
    layout->addWidget(m_link, 0, Qt::AlignHCenter);
    connect(m_link, &QPushButton::clicked, this, [this] {
        // The link is looked up at the click, so it belongs to the provider selected at that
        // moment. A provider without a link opens nothing.
        if (const auto link = APIKeyStepTexts::link(m_coordinator.openAIManager().selectedProvider()))
            m_coordinator.services().openURL(link->url);
    });

    m_validatedLine = new QWidget(this);
    auto* validated = new QHBoxLayout(m_validatedLine);
    validated->setContentsMargins(0, 8, 0, 0);
    validated->setSpacing(8);
    validated->addWidget(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 12, &Color::success, m_validatedLine));
    m_validatedText = OnboardingStyle::label(QString(), 12, QFont::Normal, m_validatedLine, &Color::success);
    validated->addWidget(m_validatedText);
    layout->addWidget(m_validatedLine, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

// Builds the status row, the check button and the model picker used by every provider that is not
// a cloud service. The picker's row is shown or hidden separately by refreshModelPicker.
QWidget* APIKeyStepView::buildLocalControls() {
    auto* controls = new QWidget(this);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* statusRow = new QWidget(controls);
    statusRow->setFixedWidth(columnWidth);
    auto* status = new QHBoxLayout(statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(statusSpacing);
    // The spinner and the symbol share one place at the start of the row; refresh shows exactly
    // one of them.
    m_statusSpinner = new ActivitySpinner(13, statusRow);
    m_statusSymbol = new SymbolLabel(QString(), statusSymbolSize, &Color::secondaryText, statusRow);
    m_statusMessage = OnboardingStyle::label(QString(), 14, QFont::Normal, statusRow);
    m_statusMessage->setObjectName(QStringLiteral("statusMessage"));
    m_statusMessage->setWordWrap(true);
    // The message wraps, so it needs a definite width: 400 - 16 - 10 = 374 px, what is left beside
    // the symbol.
    m_statusMessage->setFixedWidth(columnWidth - statusSymbolSize - statusSpacing);
    status->addWidget(m_statusSpinner, 0, Qt::AlignTop);
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    status->addWidget(m_statusMessage, 1);
    column->addWidget(statusRow, 0, Qt::AlignHCenter);

    m_localCheck = new CheckButton(160, controls);
    m_localCheck->setObjectName(QStringLiteral("checkButton"));
    column->addWidget(m_localCheck, 0, Qt::AlignHCenter);
    connect(m_localCheck, &QPushButton::clicked, this, &APIKeyStepView::check);

    m_modelRow = new QWidget(controls);
    m_modelRow->setFixedWidth(columnWidth);
    auto* model = new QVBoxLayout(m_modelRow);
    model->setContentsMargins(0, 0, 0, 0);
    model->setSpacing(6);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    pickerRow->addWidget(OnboardingStyle::label(QStringLiteral("Model"), 13, QFont::Normal, m_modelRow));
    m_modelPicker = new Picker(m_modelRow);
    m_modelPicker->setObjectName(QStringLiteral("modelPicker"));
    pickerRow->addWidget(m_modelPicker, 1);
    model->addLayout(pickerRow);
    m_modelCaption = OnboardingStyle::label(QStringLiteral("Choose from models LM Studio reports on this computer."), 12,
                                            QFont::Normal, m_modelRow, &Color::secondaryText);
    m_modelCaption->setWordWrap(true);
    m_modelCaption->setFixedWidth(columnWidth);
    model->addWidget(m_modelCaption);
    column->addWidget(m_modelRow, 0, Qt::AlignHCenter);
    // QComboBox sends activated only for a choice by the user, so the index set by
    // refreshModelPicker does not overwrite the stored model.
    connect(m_modelPicker, &QComboBox::activated, this, [this](int index) {
        m_coordinator.openAIManager().lmStudioModelName = m_modelPicker->itemData(index).toString();
        // The model is stored on the manager, so the coordinator's observers are told separately.
        m_coordinator.sendObjectWillChange();
    });
    return controls;
}

// Builds the key field, the check button and the banner for keychain failures. The field and the
// coordinator's key are kept equal in both directions: typing writes to the coordinator, and
// refresh writes back.
QWidget* APIKeyStepView::buildCloudControls() {
    auto* controls = new QWidget(this);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_keyField = new AppTextField(QString(), QStringLiteral("sk-..."), controls);
    m_keyField->setObjectName(QStringLiteral("keyField"));
    m_keyField->setSecure(true);
    m_keyField->setFixedWidth(columnWidth);
    column->addWidget(m_keyField, 0, Qt::AlignHCenter);
    connect(m_keyField, &AppTextField::textChanged, this, [this](const QString& text) {
        // refresh sets the field's text and so can bring the signal back here. Writing only a
        // different key keeps the two from setting each other off in a loop.
        if (m_coordinator.apiKey() != text)
            m_coordinator.apiKey = text;
    });
    // Return in the field checks the key, as the button does.
    m_keyField->lineEdit()->installEventFilter(this);
    // Asked afresh, as the button may not yet show the key just typed.
    connect(m_keyField->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Return does not pass through the button, so the conditions that would block a click are
        // tested here: a key must be present and no check may be running.
        if (!m_coordinator.apiKey().isEmpty() && !m_coordinator.isValidatingAPIKey())
            check();
    });
    m_cloudCheck = new CheckButton(170, controls);
    // The local check button has the same object name, so a search by name can meet both;
    // checkButton returns the one in use.
    m_cloudCheck->setObjectName(QStringLiteral("checkButton"));
    column->addWidget(m_cloudCheck, 0, Qt::AlignHCenter);
    connect(m_cloudCheck, &QPushButton::clicked, this, &APIKeyStepView::check);
    m_keychainFailures = new NoticeBanner(controls);
    m_keychainFailures->setObjectName(QStringLiteral("keychainFailures"));
    m_keychainFailures->layout()->setContentsMargins(0, 0, 0, 0);
    m_keychainFailures->setFixedWidth(columnWidth);
    column->addWidget(m_keychainFailures, 0, Qt::AlignHCenter);
    connect(m_keychainFailures, &NoticeBanner::dismissed, this, [this](const QString& message) {
        OpenAIManager& manager = m_coordinator.openAIManager();
        // The banner reports only the dismissed text, so the account is found again by its
        // message. If no current failure matches, nothing is dismissed.
        if (const auto account = KeychainFailure::accountToldBy(manager.keychainFailures(), message))
            manager.dismissKeychainFailure(*account);
    });
    return controls;
}

// Brings every widget in line with the current state. It can run at any time and as often as
// needed, since it reads everything afresh and keeps only the shown provider and the offered
// alternative.
void APIKeyStepView::refresh() {
    OpenAIManager& manager = m_coordinator.openAIManager();
    const APIProvider provider = manager.selectedProvider();
    const bool cloud = ProviderKind::isCloud(provider);
    const bool installed = m_coordinator.lmStudioInstalled();
    // Worked out on each refresh; the description, the alternative and the local status all take
    // this same value, so they agree with one another.
    const auto hint = AppleIntelligenceService::setupHint(m_coordinator.services().onDeviceModel);
    const bool validating = m_coordinator.isValidatingAPIKey();
    const bool validated = m_coordinator.apiKeyValidated();
    const QString error = m_coordinator.apiKeyErrorMessage();

    m_headerSymbol->setSymbol(APIKeyStepTexts::headerSymbol(provider), &Color::primaryAccent);
    m_title->setText(APIKeyStepTexts::title(provider, installed));
    m_description->setText(APIKeyStepTexts::description(provider, installed, hint));
    m_alternative = APIKeyStepTexts::alternative(provider, installed, hint);
    m_alternativeButton->setVisible(m_alternative.has_value());
    if (m_alternative)
        m_alternativeButton->setText(QStringLiteral("Use %1 instead").arg(APIProviders::rawValue(*m_alternative)));

    // The card and the field's title depend on the provider alone. Rebuilding them only when it
    // changes saves making the card's widgets again at each typed character.
    if (m_shownProvider != provider) {
        m_shownProvider = provider;
        if (cloud)
            m_keyField->setTitle(APIKeyStepTexts::keyFieldTitle(provider));
        m_card->setContent(infoCardContent(APIKeyStepTexts::infoCard(provider)));
    }
    m_localControls->setVisible(!cloud);
    m_cloudControls->setVisible(cloud);
    if (cloud) {
        // While the user types, the field already holds this text; it matters when the key was
        // changed elsewhere.
        m_keyField->setText(m_coordinator.apiKey());
        // The first value says whether there is a verdict at all: with no success and no error the
        // field shows neither.
        m_keyField->setValidation(validated || !error.isEmpty(), validated, error);
        m_cloudCheck->setTitle(APIKeyStepTexts::checkButtonTitle(provider));
        // An empty key cannot be checked. The local button has no such condition, as its providers
        // need no key.
        m_cloudCheck->setAvailable(!m_coordinator.apiKey().isEmpty());
        m_cloudCheck->setBusy(validating);
        // Only failures of the selected provider are listed, although a dismissal searches all of
        // them.
        m_keychainFailures->setMessages(KeychainFailure::messages(manager.keychainFailuresOf(provider)));
    } else {
        APIKeyStepTexts::StatusFacts facts;
        facts.isValidated = validated;
        facts.errorMessage = error;
        facts.lmStudioInstalled = installed;
        facts.lmStudioReachable = m_coordinator.lmStudioServerReachable();
        facts.lmStudioModels = m_coordinator.lmStudioAvailableModels();
        facts.hint = hint;
        facts.availability = AppleIntelligenceService::availabilityStatus(m_coordinator.services().onDeviceModel);
        // The facts are gathered first, so the choice of symbol, tone and text stays in
        // APIKeyStepTexts and needs no widget.
        const auto status = APIKeyStepTexts::localStatus(provider, facts);
        m_statusSpinner->setVisible(validating);
        m_statusSymbol->setVisible(!validating);
        m_statusSymbol->setSymbol(status.symbol, colorOf(status.tone));
        m_statusMessage->setText(status.message);
        // colorOf returns a function; the second pair of parentheses calls it for the colour of
        // the present palette. A later palette change comes through refresh and sets it again.
        SettingsStyle::setTextColor(m_statusMessage, colorOf(status.tone)());
        m_localCheck->setTitle(APIKeyStepTexts::checkButtonTitle(provider));
        m_localCheck->setBusy(validating);
        refreshModelPicker();
    }

    const auto link = APIKeyStepTexts::link(provider);
    m_link->setVisible(link.has_value());
    if (link)
        m_link->setText(link->title);
    // Local providers report success in their status row, so this line is for cloud providers
    // only.
    m_validatedLine->setVisible(cloud && validated);
    m_validatedText->setText(APIKeyStepTexts::validatedLine(provider));
}

// Needs a provider whose models are listed by its server and at least one such model; otherwise
// the row is hidden. The entries are kept up to date even then.
void APIKeyStepView::refreshModelPicker() {
    const APIProvider provider = m_coordinator.openAIManager().selectedProvider();
    const auto models = m_coordinator.lmStudioAvailableModels();
    m_modelRow->setVisible(ProviderTraits::of(provider).modelChoice == ModelChoice::listedByServer &&
                           !models.isEmpty());
    // The ids now in the picker are compared, in order, with the ids the server lists. Only a
    // difference rebuilds the entries, so a refresh caused by something else leaves them in place.
    QStringList shown;
    for (int index = 0; index < m_modelPicker->count(); ++index)
        shown.append(m_modelPicker->itemData(index).toString());
    QStringList listed;
    for (const auto& model : models)
        listed.append(model.id);
    if (shown != listed) {
        m_modelPicker->clear();
        for (const auto& model : models)
            m_modelPicker->addItem(model.displayName, model.id);
    }
    // The stored model when it is listed, else the first; showing it stores nothing.
    const QString stored = m_coordinator.openAIManager().lmStudioModelName().trimmed();
    // findData gives -1 when the stored id is not listed. Found at 2, entry 2 is selected; at -1
    // the first entry, 0, is selected, or none when the list is empty.
    const int index = m_modelPicker->findData(stored);
    m_modelPicker->setCurrentIndex(index >= 0 ? index : (models.isEmpty() ? -1 : 0));
}

// Follows the selected provider rather than what is visible, so the answer is right even before a
// scheduled refresh has swapped the controls.
CheckButton* APIKeyStepView::checkButton() const {
    return ProviderKind::isCloud(m_coordinator.openAIManager().selectedProvider()) ? m_cloudCheck : m_localCheck;
}

QString APIKeyStepView::title() const {
    return m_title->text();
}

QString APIKeyStepView::descriptionText() const {
    return m_description->text();
}

QString APIKeyStepView::statusMessage() const {
    // isHidden tells whether refresh hid the controls, whether or not the window is on screen;
    // isVisible would also be false before the window is shown. For a cloud provider the text left
    // in the hidden label is not reported.
    return m_localControls->isHidden() ? QString() : m_statusMessage->text();
}

QString APIKeyStepView::statusSymbol() const {
    return m_statusSymbol->symbol();
}

bool APIKeyStepView::showsValidatedLine() const {
    return !m_validatedLine->isHidden();
}

// A typed key is the field's to check: Return there never reaches the
// window's own Return ("Skip" on this step). An empty field leaves it to the window.
bool APIKeyStepView::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride before it tries shortcuts. Accepting it makes the key arrive as an
    // ordinary key press, which the line edit turns into returnPressed and so into check. The
    // event is not swallowed here; it still goes on to the base class.
    if (watched == m_keyField->lineEdit() && event->type() == QEvent::ShortcutOverride) {
        if (PlainKey::isReturn(*static_cast<QKeyEvent*>(event)) && !m_keyField->text().isEmpty())
            event->accept();
    }
    return QWidget::eventFilter(watched, event);
}

void APIKeyStepView::check() {
    // The result may arrive after this view has been destroyed. The guarded pointer is then null
    // and the callback does nothing. A failed check needs no action here, as refresh shows the
    // coordinator's error.
    QPointer<APIKeyStepView> self(this);
    m_coordinator.validateSelectedProvider([self](bool passed) {
        if (self && passed)
            self->checkPassed();
    });
}

// The advance belongs to the coordinator, not to this view: it runs only while
// the coordinator exists and still shows this step, so it neither completes
// the onboarding nor undoes a step the user took in the meantime.
void APIKeyStepView::checkPassed() {
    m_toast->present(APIKeyStepTexts::successToast(m_coordinator.openAIManager().selectedProvider()));
    OnboardingCoordinator* coordinator = &m_coordinator;
    // Copied into the timer's callback, so the keychain test there concerns the provider that was
    // just checked, even if the user selects another during the delay.
    const APIProvider provider = coordinator->openAIManager().selectedProvider();
    SingleShotTimer* advance = coordinator->services().timers(coordinator);
    // With the coordinator as context, the callback can outlive this view, and therefore it
    // captures no this.
    connect(advance, &SingleShotTimer::timeout, coordinator, [coordinator, advance, provider] {
        // Each passed check makes its own timer, which is released here whether or not the step
        // moves on. deleteLater is used because the timer is still sending its signal. If two
        // checks pass in a row, the second timer finds that the step has changed and does nothing.
        advance->deleteLater();
        // Moving on would hide why the key will be gone at the next start.
        if (coordinator->currentStep() == OnboardingStep::apiKey &&
            coordinator->openAIManager().keychainFailuresOf(provider).isEmpty())
            coordinator->nextStep();
    });
    advance->start(advanceDelay);
}

Toast* APIKeyStepView::toast() const {
    return m_toast;
}

/*
 * Shows one way of choosing a model at a time, by the selected provider's model choice, and writes
 * what the user picks or types to the manager. Every row is built once in the constructor;
 * refresh() then shows or hides them and copies the current state into the controls. The two
 * directions are kept apart: user signals write to the manager, while refresh() fills pickers with
 * their signals blocked and the text field by a call that does not count as an edit. The picker
 * handlers also post APISettingsChanged.
 */
#include "AIModelSection.h"

#include "AIPaneTexts.h"
#include "ui/components/ActivitySpinner.h"
#include "ConnectivityMonitor.h"
#include "OpenRouterValidation.h"
#include "ProviderChecks.h"
#include "SettingsResultView.h"
#include "SettingsStyle.h"

#include "ai/OpenAIManager.h"
#include "ai/ProviderTraits.h"
#include "platform/CommandNames.h"
#include "platform/NotificationCenter.h"
#include "ui/components/Picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Members are initialised in the order the header declares them, and the spinner takes
// m_validatingRow as its parent, so that row must stay declared before m_spinner.
AIModelSection::AIModelSection(OpenAIManager& manager, ProviderChecks& providerChecks,
                               OpenRouterValidation& validation, ConnectivityMonitor& connectivity,
                               NotificationCenter& center, QWidget* parent)
    : SettingsSection(QStringLiteral("Model"), parent), m_manager(manager), m_providerChecks(providerChecks),
      m_validation(validation), m_connectivity(connectivity), m_center(center), m_openAIPicker(new Picker),
      m_lmStudioPicker(new Picker), m_modelNameField(new QLineEdit), m_validatingRow(new QWidget(this)),
      m_spinner(new ActivitySpinner(14, m_validatingRow)), m_validationResult(new SettingsResultView(this)),
      m_note(SettingsStyle::secondaryLabel(QString(), this)) {
    m_openAIPicker->setObjectName(QStringLiteral("openAIModelPicker"));
    m_lmStudioPicker->setObjectName(QStringLiteral("lmStudioModelPicker"));
    m_modelNameField->setObjectName(QStringLiteral("modelNameField"));
    SettingsStyle::styleTextField(m_modelNameField);
    m_validationResult->setObjectName(QStringLiteral("modelValidationResult"));
    m_note->setObjectName(QStringLiteral("modelNote"));
    m_validatingRow->setObjectName(QStringLiteral("validatingRow"));
    for (auto* picker : {m_openAIPicker, m_lmStudioPicker}) {
        picker->setMinimumWidth(220);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    m_openAIRow = row(QStringLiteral("Model"), m_openAIPicker, this);
    m_lmStudioRow = row(QStringLiteral("Model"), m_lmStudioPicker, this);
    m_modelNameRow = row(QStringLiteral("Model name"), m_modelNameField, this);

    auto* validating = new QHBoxLayout(m_validatingRow);
    validating->setContentsMargins(0, 0, 0, 0);
    validating->setSpacing(8);
    validating->addWidget(m_spinner);
    auto* validatingText = SettingsStyle::secondaryLabel(QStringLiteral("Validating model…"), m_validatingRow, false);
    validating->addWidget(validatingText, 1);

    for (auto* widget : {m_openAIRow, m_lmStudioRow, m_modelNameRow, m_validatingRow,
                         static_cast<QWidget*>(m_validationResult), static_cast<QWidget*>(m_note)})
        content()->addWidget(widget);

    buildOpenAIPicker();
    // The index is used directly on allCases, which holds because buildOpenAIPicker() adds the
    // items in that order and adds nothing else.
    connect(m_openAIPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_manager.selectedModel = OpenAIModels::allCases[std::size_t(index)];
        m_center.post(CommandNames::APISettingsChanged);
    });
    connect(m_lmStudioPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_manager.lmStudioModelName = m_lmStudioPicker->itemData(index).toString();
        m_center.post(CommandNames::APISettingsChanged);
    });
    // textEdited is emitted for the user's edits but not for setText(), so a refresh of the field
    // is not written back. The property is looked up at each edit because it depends on the
    // provider selected at that moment.
    connect(m_modelNameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (auto* name = typedModelName())
            name->set(text);
    });
}

void AIModelSection::buildOpenAIPicker() {
    const QSignalBlocker blocker(m_openAIPicker);
    for (const auto model : OpenAIModels::allCases)
        m_openAIPicker->addItem(AIPaneTexts::openAIModelTitle(model), OpenAIModels::rawValue(model));
}

// Reads everything anew from the manager, the checks and the validation, so it can be called at
// any time and repeatedly. It changes the controls but no setting.
void AIModelSection::refresh() {
    const APIProvider provider = m_manager.selectedProvider();
    const ModelChoice choice = ProviderTraits::of(provider).modelChoice;
    const bool hasLMStudioModels = !m_providerChecks.lmStudioModelOptions().isEmpty();

    m_openAIRow->setVisible(choice == ModelChoice::openAIModels);
    {
        // Without the blocker, moving to the stored model would run the handler, which writes the
        // model and posts APISettingsChanged as if the user had picked it.
        const QSignalBlocker blocker(m_openAIPicker);
        const auto& models = OpenAIModels::allCases;
        m_openAIPicker->setCurrentIndex(int(std::find(models.begin(), models.end(), m_manager.selectedModel()) -
                                            models.begin()));
    }
    // With no models reported the row stays hidden, and modelNote() can explain the wait instead
    // of an empty picker being shown.
    m_lmStudioRow->setVisible(choice == ModelChoice::listedByServer && hasLMStudioModels);
    refreshLMStudioPicker();

    const auto* typedName = typedModelName();
    m_modelNameRow->setVisible(typedName);
    // setText() moves the cursor to the end, so it is called only when the texts differ. While the
    // user types in the middle of a name, the stored value already matches and the cursor stays
    // put.
    if (typedName && m_modelNameField->text() != typedName->value())
        m_modelNameField->setText(typedName->value());
    m_modelNameField->setPlaceholderText(AIPaneTexts::of(provider).modelNamePlaceholder);

    // OpenRouter's model is checked against its catalog.
    const bool validatesModel = provider == APIProvider::openRouter;
    m_validatingRow->setVisible(validatesModel && m_validation.isTestingModelCompat());
    m_validationResult->setVisible(validatesModel && m_validation.showModelTestResult());
    m_validationResult->setResult(m_validation.modelCompatValid(), m_validation.modelTestMessage());
    m_note->setText(modelNote());
}

void AIModelSection::refreshLMStudioPicker() {
    const auto& options = m_providerChecks.lmStudioModelOptions();
    // clear() sets the current index to -1; unblocked, the handler would then store an empty model
    // name.
    const QSignalBlocker blocker(m_lmStudioPicker);
    // The items are rebuilt only when the list differs from the one last shown. The selection
    // below is set each time, since the stored name can change while the list does not.
    if (options != m_shownLMStudioOptions) {
        m_lmStudioPicker->clear();
        for (const auto& option : options)
            m_lmStudioPicker->addItem(option.displayName, option.id);
        m_shownLMStudioOptions = options;
    }
    // findData() returns -1 when there are no options, which leaves the picker without a
    // selection.
    m_lmStudioPicker->setCurrentIndex(m_lmStudioPicker->findData(lmStudioModelSelection()));
}

// Compares the trimmed stored name with the offered ids. With "a" and "b" offered, a stored " b "
// gives "b", while a stored "c" gives "a". The fallback is only returned: the stored name stays,
// and is found again if its model is offered later.
QString AIModelSection::lmStudioModelSelection() const {
    const auto& options = m_providerChecks.lmStudioModelOptions();
    const QString stored = m_manager.lmStudioModelName().trimmed();
    for (const auto& option : options)
        if (option.id == stored)
            return stored;
    return options.isEmpty() ? QString() : options.first().id;
}

// The pointer belongs to the provider selected now, so callers fetch it anew instead of keeping it
// across a change of provider.
Published<QString>* AIModelSection::typedModelName() const {
    const APIProvider provider = m_manager.selectedProvider();
    return ProviderTraits::of(provider).modelChoice == ModelChoice::typed
               ? m_manager.modelNameProperty(provider)
               : nullptr;
}

QString AIModelSection::modelNote() const {
    const APIProvider provider = m_manager.selectedProvider();
    const auto& traits = ProviderTraits::of(provider);
    if (traits.modelChoice == ModelChoice::openAIModels)
        return AIPaneTexts::openAIModelDescription(m_manager.selectedModel());
    // What counts as waiting depends on the choice: a server's list is awaited while it is empty,
    // the remaining choices while there is no connection. A provider without a waiting text keeps
    // its normal note in both cases.
    const bool waiting = traits.modelChoice == ModelChoice::listedByServer
                             ? m_providerChecks.lmStudioModelOptions().isEmpty()
                             : !m_connectivity.isConnected();
    const auto& texts = AIPaneTexts::of(provider);
    return waiting && !texts.modelNoteWhileWaiting.isEmpty() ? texts.modelNoteWhileWaiting : texts.modelNote;
}

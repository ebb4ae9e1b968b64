/*
 * Holds the AI pane's fixed wording in one table with a row per provider and looks rows up by the
 * provider's numeric value. Whether a provider has a server section or a credential field is asked
 * of ProviderTraits, not read from blank table entries, so a row's texts and the provider's traits
 * must be kept in agreement by hand. The OpenAI models' titles and descriptions come from switches
 * instead of the table. Nothing here changes at run time.
 */
#include "AIPaneTexts.h"

#include "ai/ProviderTraits.h"

namespace AIPaneTexts {

namespace {

// In the order of APIProviders::allCases.
const ProviderTexts texts[] = {
    {
        .credentialsSectionFooter =
            QStringLiteral("Keys are stored in your keyring. This OpenAI field stays in sync "
                           "with the OpenAI key in Transcription."),
        .credentialFieldTitle = QStringLiteral("OpenAI API key"),
        .credentialPlaceholder = QStringLiteral("sk-..."),
        .testButtonTitle = QStringLiteral("Test Key"),
        .modelNamePlaceholder = {},
        .modelNote = {},
        .modelNoteWhileWaiting = {},
    },
    {
        .credentialsSectionFooter = QStringLiteral("Keys are stored in your keyring."),
        .credentialFieldTitle = QStringLiteral("OpenRouter API key"),
        .credentialPlaceholder = QStringLiteral("sk-..."),
        .testButtonTitle = QStringLiteral("Test Key"),
        .modelNamePlaceholder = QStringLiteral("google/gemini-2.0-flash-lite-001"),
        .modelNote =
            QStringLiteral("Validation runs after you stop typing once an OpenRouter key is set. Find model "
                           "IDs at openrouter.ai/models."),
        .modelNoteWhileWaiting =
            QStringLiteral("Validation resumes when you're back online. It also needs an OpenRouter key."),
    },
    {
        .credentialsSectionFooter =
            QStringLiteral("Uses Apple's built-in on-device model. No API key required."),
        .credentialFieldTitle = {},
        .credentialPlaceholder = {},
        .testButtonTitle = QStringLiteral("Check Availability"),
        .modelNamePlaceholder = {},
        .modelNote =
            QStringLiteral("Uses Apple's built-in on-device model. No server or model name required."),
        .modelNoteWhileWaiting = {},
    },
    {
        .credentialsSectionFooter =
            QStringLiteral("The token is optional and is only needed if you enabled auth in "
                           "LM Studio. Tokens are stored in your keyring."),
        .credentialFieldTitle = QStringLiteral("LM Studio token"),
        .credentialPlaceholder = QStringLiteral("Optional bearer token"),
        .testButtonTitle = QStringLiteral("Test Connection"),
        .modelNamePlaceholder = {},
        .modelNote = QStringLiteral("Choose only from models LM Studio reports on this computer."),
        .modelNoteWhileWaiting =
            QStringLiteral("BrindleQuorum lists downloaded LM Studio chat models automatically. "
                           "Start the local server and make sure at least one model is "
                           "available."),
    },
    {
        .credentialsSectionFooter =
            QStringLiteral("Ollama usually does not require authentication when running locally."),
        .credentialFieldTitle = {},
        .credentialPlaceholder = {},
        .testButtonTitle = QStringLiteral("Test Connection"),
        .modelNamePlaceholder = QStringLiteral("llama3.2"),
        .modelNote =
            QStringLiteral("Enter the exact local model ID exposed by Ollama, then test the connection."),
        .modelNoteWhileWaiting = {},
    },
};

// Stops the build when a provider is added or removed without its row. It compares only the
// counts: two rows in the wrong order still compile and would show one provider's texts for the
// other.
static_assert(std::size(texts) == APIProviders::allCases.size());

} // namespace

// Uses the enumerator's value as the row index without a range check, so the provider must be one
// of the enum's own values, numbered from 0 in the table's order. The reference points into the
// table and can be kept.
const ProviderTexts& of(APIProvider provider) {
    return texts[std::size_t(provider)];
}

bool hasServerSection(APIProvider provider) {
    return ProviderTraits::of(provider).isLocalServer();
}

// Also decides the section's title below. A provider for which this turns true needs a
// credentialFieldTitle and a credentialPlaceholder in its row, which are blank for the rows
// without a field.
bool hasCredentialField(APIProvider provider) {
    return ProviderTraits::of(provider).hasCredential();
}

QString credentialsSectionTitle(APIProvider provider) {
    return hasCredentialField(provider) ? QStringLiteral("Credentials") : QStringLiteral("Connection");
}

// The traits' address is read as Latin-1, so it has to stay plain ASCII to appear unchanged.
QString defaultBaseURL(APIProvider provider) {
    return QString::fromLatin1(ProviderTraits::of(provider).defaultBaseURL);
}

// Both values go into one arg() call, which fills the places in a single pass: a percent sign
// followed by a digit inside the first value is not taken for a place of the second.
QString baseURLHelp(APIProvider provider) {
    return QStringLiteral("Use the OpenAI-compatible %1 server URL. The default is %2.")
        .arg(APIProviders::rawValue(provider), defaultBaseURL(provider));
}

QString openAIModelTitle(OpenAIModel model) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // model added without a title.
    switch (model) {
    case OpenAIModel::gpt4o:
        return QStringLiteral("GPT-4o");
    case OpenAIModel::gpt4oMini:
        return QStringLiteral("GPT-4o Mini");
    case OpenAIModel::o3Mini:
        return QStringLiteral("O3 Mini");
    case OpenAIModel::o1Mini:
        return QStringLiteral("O1 Mini");
    case OpenAIModel::o1:
        break;
    }
    // Reached by o1 through its break, and by a value outside the enum, so the function returns a
    // title on every path.
    return QStringLiteral("O1");
}

// Built like openAIModelTitle(): a new model needs a case in both, or it is described as O1.
QString openAIModelDescription(OpenAIModel model) {
    switch (model) {
    case OpenAIModel::gpt4o:
        return QStringLiteral("Versatile flagship model with a large context window.");
    case OpenAIModel::gpt4oMini:
        return QStringLiteral("Fast, lower-cost default for routine summaries.");
    case OpenAIModel::o3Mini:
        return QStringLiteral("Reasoning-focused model for harder synthesis tasks.");
    case OpenAIModel::o1Mini:
        return QStringLiteral("Smaller reasoning model with lower latency.");
    case OpenAIModel::o1:
        break;
    }
    return QStringLiteral("Largest reasoning model, best reserved for complex prompts.");
}

} // namespace AIPaneTexts

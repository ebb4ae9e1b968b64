#pragma once

#include "ai/APIProvider.h"
#include "ai/OpenAIModel.h"

#include <QString>

// What the AI pane shows for each provider and OpenAI model.
namespace AIPaneTexts {

// What the pane says about one provider.
struct ProviderTexts {
    QString credentialsSectionFooter;
    // Empty for a provider without a credential field.
    QString credentialFieldTitle;
    QString credentialPlaceholder;
    // The test button's title while no test runs.
    QString testButtonTitle;
    // Empty for a provider whose model name is not typed.
    QString modelNamePlaceholder;
    // Under the model; empty for OpenAI, whose note describes the chosen model.
    QString modelNote;
    // Instead of modelNote while the model cannot be checked yet: LM Studio has
    // listed no models, or OpenRouter is offline. Empty where nothing waits.
    QString modelNoteWhileWaiting;
};

const ProviderTexts& of(APIProvider provider);

// LM Studio and Ollama have a "Server" section with their base URL.
bool hasServerSection(APIProvider provider);
// OpenAI, OpenRouter and LM Studio have a credential field and "Clear".
bool hasCredentialField(APIProvider provider);
// "Credentials" with a credential field, "Connection" without.
QString credentialsSectionTitle(APIProvider provider);

// The default address of a local server, shown as the Base URL's placeholder.
QString defaultBaseURL(APIProvider provider);
QString baseURLHelp(APIProvider provider);

QString openAIModelTitle(OpenAIModel model);
QString openAIModelDescription(OpenAIModel model);

} // namespace AIPaneTexts

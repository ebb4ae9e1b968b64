#pragma once

#include "ai/APIProvider.h"
#include "ai/OpenAIModel.h"

#include <QString>

// What the AI pane shows for each provider and OpenAI model.
namespace AIPaneTexts {

// LM Studio and Ollama have a "Server" section with their base URL.
bool hasServerSection(APIProvider provider);
// OpenAI, OpenRouter and LM Studio have a credential field and "Clear".
bool hasCredentialField(APIProvider provider);
// "Credentials" with a credential field, "Connection" without.
QString credentialsSectionTitle(APIProvider provider);
QString credentialsSectionFooter(APIProvider provider);
QString credentialFieldTitle(APIProvider provider);
QString credentialPlaceholder(APIProvider provider);
// The test button's title while no test runs.
QString testButtonTitle(APIProvider provider);

// The default address of a local server, shown as the Base URL's placeholder.
QString defaultBaseURL(APIProvider provider);
QString baseURLHelp(APIProvider provider);

QString modelNamePlaceholder(APIProvider provider);
QString openAIModelTitle(OpenAIModel model);
QString openAIModelDescription(OpenAIModel model);

} // namespace AIPaneTexts

#pragma once

#include "ai/APIProvider.h"
#include "ai/AppleIntelligenceService.h"
#include "ai/SummaryModelOption.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the AI provider step says and shows for each provider and state.
namespace APIKeyStepTexts {

// The palette colour a status is drawn in.
enum class Tone { success, error, warning, secondary };

// What the local providers' status row knows.
struct StatusFacts {
    bool isValidated = false;
    QString errorMessage;
    bool lmStudioInstalled = false;
    bool lmStudioReachable = false;
    QList<SummaryModelOption> lmStudioModels;
    std::optional<QString> hint;
    AppleIntelligenceAvailability availability = AppleIntelligenceAvailability::unsupported;
};

struct Status {
    QString symbol;
    Tone tone;
    QString message;
};

struct Link {
    QString title;
    QUrl url;
};

struct InfoRow {
    QString icon;
    QString text;
};

struct InfoCard {
    QString header;
    QList<InfoRow> rows;
};

// What the step says about one provider, whatever the state.
struct ProviderTexts {
    QString headerSymbol;
    QString title;
    // The title and description while LM Studio is found installed; empty for
    // the other providers.
    QString detectedTitle;
    QString description;
    QString detectedDescription;
    QString checkButtonTitle;
    QString successToast;
    // The help link under the controls; LM Studio and the cloud providers have one.
    std::optional<Link> link;
};

const ProviderTexts& of(APIProvider provider);

QString headerSymbol(APIProvider provider);
QString title(APIProvider provider, bool lmStudioInstalled);
// The description, with the on-device model's hint where the provider takes it.
QString description(APIProvider provider, bool lmStudioInstalled, const std::optional<QString>& hint);
// The provider offered by "Use <alternative> instead", if any.
std::optional<APIProvider> alternative(APIProvider provider, bool lmStudioInstalled,
                                       const std::optional<QString>& hint);
QString checkButtonTitle(APIProvider provider);
QString successToast(APIProvider provider);
QString keyFieldTitle(APIProvider provider);
// "<provider> key validated."
QString validatedLine(APIProvider provider);
// The status row of a provider that runs on this computer (the on-device model or a local server).
Status localStatus(APIProvider provider, const StatusFacts& facts);
InfoCard infoCard(APIProvider provider);
// The help link under the controls; LM Studio and the cloud providers have one.
std::optional<Link> link(APIProvider provider);

} // namespace APIKeyStepTexts

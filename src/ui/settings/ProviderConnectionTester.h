#pragma once

#include "ai/APIProvider.h"
#include "ai/SummaryModelOption.h"

#include "platform/Error.h"

#include <QList>
#include <QString>

#include <functional>

class MeetingSummaryService;
class OnDeviceLanguageModel;
class OpenAIManager;
class QObject;

// The checks behind the settings' test buttons: a provider's key or server
// (asking for its model list), the on-device model's readiness, and LM Studio's
// downloaded chat models. Keeps no state; the screen decides what to show.
//
// Main thread only. A completion runs once: at once, before the call returns,
// when the input is refused locally; otherwise later on the main thread, and
// never when `context` is destroyed first.
class ProviderConnectionTester {
public:
    using Completion = std::function<void(bool success, const QString& message)>;
    // The API root a provider is asked at (text, as typed or stored).
    using BaseURLLookup = std::function<QString(APIProvider)>;

    // Without `baseURLString` the providers are asked where the manager says.
    ProviderConnectionTester(OpenAIManager& manager, MeetingSummaryService& summaryService,
                             const OnDeviceLanguageModel& onDeviceModel, BaseURLLookup baseURLString = {});

    void testAPIKey(APIProvider provider, const QString& key, QObject* context, Completion completion) const;

    // LM Studio's address as the discovery uses it: the stored base URL
    // normalised and trimmed.
    QString lmStudioBaseString() const;
    // Asks LM Studio at `baseString` for its chat models, with `token` (trimmed)
    // as bearer token when there is one. Refused at once, without a request, for
    // an address that does not parse and for a token with control characters.
    void fetchLMStudioModels(const QString& baseString, const QString& token, QObject* context,
                             std::function<void(Result<QList<SummaryModelOption>>)> completion) const;

    // The discovery's success line for `count` models.
    static QString lmStudioDiscoveryMessage(qsizetype count);

private:
    OpenAIManager& m_manager;
    MeetingSummaryService& m_summaryService;
    const OnDeviceLanguageModel& m_onDeviceModel;
    BaseURLLookup m_baseURLString;
};

// Notes and title generation: the provider check before a finish with notes,
// the filled prompt, the provider call and the title of an untitled meeting.

#include "RecordingViewModel.h"

#include "LiveTranscript.h"
#include "NotesPrompt.h"

#include "ai/AppleIntelligenceService.h"
#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "store/Note.h"

namespace {

// Must stay the same text as the one newNoteTitle() gives a nameless note: generateAISummary()
// compares against it to decide whether a title may be replaced.
const QString untitled = QStringLiteral("Untitled Meeting");
const QString keySetupMessage = QStringLiteral("AI setup required: add an OpenAI or OpenRouter API key, or "
                                               "select a local model in Settings.");

} // namespace

// A hosted provider counts as ready once its API key is non-empty, a local one as soon as
// summaryConfiguration() yields a configuration at all. The key is not tried against the provider
// here.
bool RecordingViewModel::isAIConfigured() {
    const auto configuration = m_services.openAIManager->summaryConfiguration();
    if (!configuration)
        return false;
    switch (configuration->provider) {
    case APIProvider::appleIntelligence:
        return AppleIntelligenceService::isAvailable(*m_services.onDeviceModel);
    case APIProvider::lmStudio:
    case APIProvider::ollama:
        return true;
    case APIProvider::openAI:
    case APIProvider::openRouter:
        return configuration->apiKey && !configuration->apiKey->isEmpty();
    }
    return false;
}

// No value means notes can be generated. The switch reads selectedProvider() rather than the
// configuration, because the configuration may be the very thing that is absent.
std::optional<QString> RecordingViewModel::aiSetupMessage() {
    if (isAIConfigured())
        return std::nullopt;
    switch (m_services.openAIManager->selectedProvider()) {
    case APIProvider::openAI:
        return keySetupMessage;
    case APIProvider::openRouter:
        // With a valid key in place, asking for one again would mislead, so the text asks for a
        // model instead.
        if (m_services.hasValidAPIKey(APIProvider::openRouter))
            return QStringLiteral("AI setup required: pick an OpenRouter model, or "
                                  "add an OpenAI key / local model in Settings.");
        return keySetupMessage;
    case APIProvider::appleIntelligence:
        return AppleIntelligenceService::unavailableMessage(*m_services.onDeviceModel)
            .value_or(QStringLiteral("AI setup required: Apple Intelligence is not "
                                     "available on this computer."));
    case APIProvider::lmStudio:
    case APIProvider::ollama:
        return QStringLiteral("AI setup required: choose a local model in Settings.");
    }
    return keySetupMessage;
}

// The flag stays up until the whole chain has answered, title included, and the progress text is
// cleared before the completion runs. Without a configuration all of this happens before the call
// returns.
void RecordingViewModel::generateMeetingNotes(std::function<void()> completion) {
    isGeneratingAISummary = true;
    generationProgress = QStringLiteral("Initializing AI...");
    generateAISummary([this, completion] {
        isGeneratingAISummary = false;
        generationProgress = QString();
        completion();
    });
}

// Fills the prompt, asks the provider, stores the answer in aiSummary and, for a nameless meeting,
// asks for a title as well. Each path ends in one call of the completion, which carries no result:
// a caller learns of a failure from aiSummary.
void RecordingViewModel::generateAISummary(std::function<void()> completion) {
    const QString templateText = meetingPromptOverride()
                                     ? *meetingPromptOverride()
                                     : resolvedSummaryPromptTemplate(*m_services.defaults);
    const QString prompt =
        NotesPrompt::fill(templateText, {formatTranscriptForAI(transcriptionMessages()), userNotes(),
                                         meetingTitle(), meetingDuration(), recordingStartTime()});
    const auto configuration = m_services.openAIManager->summaryConfiguration();
    // Leaves aiSummary as it was, unlike a provider failure, which replaces it with an error text.
    if (!configuration) {
        generationProgress = QString();
        return completion();
    }
    generationProgress = QStringLiteral("Generating summary with ") +
                         APIProviders::rawValue(configuration->provider) + QStringLiteral("...");

    // Runs after this function may have returned, so it holds its own copy of the configuration
    // for the title request.
    auto handle = [this, configuration = *configuration, completion](Result<QString> summary) {
        if (!summary) {
            aiSummary =
                QStringLiteral("Error: Could not generate AI summary. ") + summary.error().description;
            return completion();
        }
        aiSummary = summary.value();
        const QString title = meetingTitle();
        // A title such as "Budget" is kept and ends the work here; "Untitled Meeting", an empty
        // title or one of spaces goes on to generateTitle().
        if (title != untitled && !title.trimmed().isEmpty())
            return completion();
        generateTitle(summary.value(), configuration, [this, completion](std::optional<QString> generated) {
            if (generated)
                meetingTitle = *generated;
            completion();
        });
    };
    // The on-device model goes through its own service and takes no configuration. The handler is
    // moved into whichever call is made, so the return is needed to keep the emptied one from
    // being passed on below.
    if (configuration->provider == APIProvider::appleIntelligence) {
        AppleIntelligenceService::generate(prompt, MeetingSummaryService::summaryOutputPrompt, std::nullopt,
                                           0.2, m_context.get(), std::move(handle),
                                           *m_services.onDeviceModel);
        return;
    }
    m_services.summaryService->generate(prompt, MeetingSummaryService::summaryOutputPrompt, std::nullopt,
                                        *configuration, m_context.get(), std::move(handle));
}

// A failed request and an empty answer both come back as no value, so the caller keeps the title
// it has and the summary already stored is unaffected.
void RecordingViewModel::generateTitle(const QString& summary,
                                       const SummaryProviderConfiguration& configuration,
                                       Completion<std::optional<QString>> completion) {
    if (summary.isEmpty())
        return completion(std::nullopt);
    generationProgress = QStringLiteral("Generating title...");
    m_services.summaryService->generateTitle(
        summary, configuration, m_context.get(), [this, completion](Result<QString> title) {
            if (!title) {
                generationProgress = QStringLiteral("Failed");
                return completion(std::nullopt);
            }
            generationProgress = QString();
            completion(title.value().isEmpty() ? std::nullopt : std::optional(title.value()));
        });
}

QString RecordingViewModel::formatTranscriptForAI(const QList<TranscriptionResult>& results) {
    return LiveTranscript::formatTranscriptForAI(results);
}

RecordingViewModel::TranscriptData RecordingViewModel::transcriptData() const {
    return {formatTranscriptForAI(transcriptionMessages()), structuredFinalTranscript(), aiSummary(),
            userNotes()};
}

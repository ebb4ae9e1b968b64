/*
 * Writes a meeting's notes through the chosen AI provider and, if the meeting still wants one, a
 * title made from those notes. generate() wraps generateAISummary() in the busy flag and the
 * progress text; generateAISummary() fills the prompt, sends it to the on-device model or the
 * summary service, and passes on to generateTitle() only after notes came back. One `done` travels
 * down that chain, so each early return has to call it. Requests are made with m_context as their
 * context object, which ties their answers to this object's life.
 */
#include "MeetingNotesGenerator.h"

#include "GeneratedTitle.h"

#include "ai/AppleIntelligenceService.h"
#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "ai/ProviderTraits.h"
#include "platform/OnDeviceLanguageModel.h"
#include "platform/UserDefaults.h"
#include "store/Note.h"

namespace {

const QString keySetupMessage = QStringLiteral("AI setup required: add an OpenAI or OpenRouter API key, or "
                                               "select a local model in Settings.");

} // namespace

MeetingNotesGenerator::MeetingNotesGenerator(Services services) : m_services(std::move(services)) {}

// Only the second test trims: a title of three spaces counts as untitled, while the default title
// with a space typed after it differs from untitledMeetingTitle and is kept as the user's own.
bool MeetingNotesGenerator::isUntitled(const QString& title) {
    return title == untitledMeetingTitle || title.trimmed().isEmpty();
}

// A missing configuration settles it first. After that an on-device provider depends on the model
// being available, a provider that needs no key is ready, and the others need a key that is not
// empty; the key's form is not looked at here.
bool MeetingNotesGenerator::isAIConfigured() const {
    const auto configuration = m_services.openAIManager.summaryConfiguration();
    if (!configuration)
        return false;
    const auto& traits = ProviderTraits::of(configuration->provider);
    if (traits.runsOnDevice)
        return AppleIntelligenceService::isAvailable(m_services.onDeviceModel);
    return !traits.needsKey || (configuration->apiKey && !configuration->apiKey->isEmpty());
}

std::optional<QString> MeetingNotesGenerator::aiSetupMessage() const {
    if (isAIConfigured())
        return std::nullopt;
    // Asks for the selected provider, not the configuration: the configuration may be the very
    // thing that is missing here.
    const APIProvider provider = m_services.openAIManager.selectedProvider();
    const auto& traits = ProviderTraits::of(provider);
    if (traits.runsOnDevice)
        return AppleIntelligenceService::unavailableMessage(m_services.onDeviceModel)
            .value_or(QStringLiteral("AI setup required: Apple Intelligence is not "
                                     "available on this computer."));
    if (traits.isLocalServer())
        return QStringLiteral("AI setup required: choose a local model in Settings.");
    // A cloud provider whose model is typed lacks only the model once its key looks usable.
    if (traits.modelChoice == ModelChoice::typed && m_services.hasValidAPIKey(provider))
        return QStringLiteral("AI setup required: pick an %1 model, or "
                              "add an OpenAI key / local model in Settings.")
            .arg(APIProviders::rawValue(provider));
    return keySetupMessage;
}

void MeetingNotesGenerator::generate(const std::optional<QString>& promptOverride,
                                     const NotesPrompt::Fields& fields, Report report,
                                     std::function<void()> done) {
    // Set before the call below, because generateAISummary() reads this flag to decide who empties
    // the progress text when there is no configuration.
    isGeneratingAISummary = true;
    generationProgress = QStringLiteral("Initializing AI...");
    generateAISummary(promptOverride, fields, std::move(report), [this, done = std::move(done)] {
        isGeneratingAISummary = false;
        // Also wipes the "Failed" that generateTitle() may have left, so a failed title does not
        // outlast the generation.
        generationProgress = QString();
        done();
    });
}

void MeetingNotesGenerator::generateAISummary(const std::optional<QString>& promptOverride,
                                              const NotesPrompt::Fields& fields, Report report,
                                              std::function<void()> done) {
    const QString templateText =
        promptOverride ? *promptOverride : resolvedSummaryPromptTemplate(m_services.defaults);
    const QString prompt = NotesPrompt::fill(templateText, fields);
    const auto configuration = m_services.openAIManager.summaryConfiguration();
    if (!configuration) {
        // Inside generate() the generation's end empties it, once.
        if (!isGeneratingAISummary())
            generationProgress = QString();
        return done();
    }
    generationProgress = QStringLiteral("Generating summary with ") + APIProviders::rawValue(configuration->provider) +
                         QStringLiteral("...");

    // The configuration is copied because the answer comes after this call has returned. The title
    // is then asked of the provider that wrote the notes, even if the user picks another one in
    // between.
    auto handle = [this, configuration = *configuration, report, done](Result<QString> notes) {
        if (!notes) {
            // The error text goes where the notes would, and the early return keeps it from being
            // used as the source of a title.
            report.notes(QStringLiteral("Error: Could not generate AI summary. ") + notes.error().description);
            return done();
        }
        report.notes(notes.value());
        if (!report.wantsTitle())
            return done();
        generateTitle(notes.value(), configuration, [report, done](std::optional<QString> title) {
            if (title)
                report.title(*title);
            done();
        });
    };
    if (ProviderTraits::of(configuration->provider).runsOnDevice) {
        AppleIntelligenceService::generate(prompt, MeetingSummaryService::summaryOutputPrompt, std::nullopt, 0.2,
                                           &m_context, std::move(handle), m_services.onDeviceModel);
        return;
    }
    m_services.summaryService.generate(prompt, MeetingSummaryService::summaryOutputPrompt, std::nullopt,
                                        *configuration, &m_context, std::move(handle));
}

void MeetingNotesGenerator::generateTitle(const QString& summary, const SummaryProviderConfiguration& configuration,
                                          std::function<void(std::optional<QString>)> done) {
    // Answers within this call and leaves the progress text alone, since nothing is sent.
    if (summary.isEmpty())
        return done(std::nullopt);
    generationProgress = QStringLiteral("Generating title...");
    m_services.summaryService.generateTitle(summary, configuration, &m_context,
                                             [this, done = std::move(done)](Result<QString> title) {
                                                 if (!title) {
                                                     generationProgress = QStringLiteral("Failed");
                                                     return done(std::nullopt);
                                                 }
                                                 generationProgress = QString();
                                                 const QString made = GeneratedTitle::from(title.value());
                                                 // A title that GeneratedTitle reduces to nothing
                                                 // counts as none, so generateAISummary() leaves the
                                                 // meeting's title as it was.
                                                 if (made.isEmpty())
                                                     return done(std::nullopt);
                                                 done(made);
                                             });
}

#pragma once

#include "NotesPrompt.h"

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class MeetingSummaryService;
class OnDeviceLanguageModel;
class OpenAIManager;
class UserDefaults;
enum class APIProvider;
struct SummaryProviderConfiguration;

// Writes a finished meeting's AI notes with the provider chosen in Settings,
// and a title when the meeting has none of its own, and shows how far it got;
// says what to set up when no provider can write them.
//
// Main thread only; a generation in progress ends silently with this object.
class MeetingNotesGenerator : public ObservableObject {
public:
    struct Services {
        OpenAIManager& openAIManager;
        MeetingSummaryService& summaryService;
        OnDeviceLanguageModel& onDeviceModel;
        // Where the user's prompt template is stored.
        UserDefaults& defaults;
        // Whether a provider's key looks usable (OpenAIManager::hasValidAPIKey).
        std::function<bool(APIProvider)> hasValidAPIKey;
    };

    // What a generation tells its session as it goes.
    struct Report {
        // The notes, or the error text that takes their place.
        std::function<void(const QString&)> notes;
        // Asked once the notes are in: whether the meeting still wants a title.
        std::function<bool()> wantsTitle;
        std::function<void(const QString&)> title;
    };

    explicit MeetingNotesGenerator(Services services);

    // From the start of a generation to its end.
    Published<bool> isGeneratingAISummary{*this, false};
    // The text shown while generating; empty once a generation ended.
    Published<QString> generationProgress{*this, QStringLiteral("Initializing AI...")};

    bool isAIConfigured() const;
    // What to set up before notes can be written; nothing when ready.
    std::optional<QString> aiSetupMessage() const;

    // generateAISummary() shown as a generation from its start to its end;
    // `done` comes last, always, once the generation shows as ended.
    void generate(const std::optional<QString>& promptOverride, const NotesPrompt::Fields& fields,
                  Report report, std::function<void()> done);
    // Fills the prompt (`promptOverride`, else the stored template) with
    // `fields`, asks the provider and reports the notes, then a title when the
    // meeting wants one; `done` comes last, always.
    void generateAISummary(const std::optional<QString>& promptOverride, const NotesPrompt::Fields& fields,
                           Report report, std::function<void()> done);
    // A title for notes of `summary`, or nothing when there is no summary, the
    // provider failed or it answered with nothing.
    void generateTitle(const QString& summary, const SummaryProviderConfiguration& configuration,
                       std::function<void(std::optional<QString>)> done);

    // Whether a meeting with this title gets a generated one.
    static bool isUntitled(const QString& title);

private:
    Services m_services;
    QObject m_context;
};

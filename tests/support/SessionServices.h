#pragma once

#include "ai/MeetingSummaryService.h"
#include "ai/OpenAIManager.h"
#include "platform/OnDeviceLanguageModel.h"
#include "session/RecordingViewModel.h"

// The meeting session's bundle over what the test brings (its recording
// manager, notes store, command bus and AI notes' parts), as the composition
// root builds it over its own. A test changes the clock, the waits or the key
// check on what it gets.
namespace SessionServices {

// The key check asks `openAI`, as the application's.
inline MeetingNotesGenerator::Services notes(OpenAIManager& openAI, MeetingSummaryService& summary,
                                             OnDeviceLanguageModel& onDeviceModel, UserDefaults& defaults) {
    return {.openAIManager = openAI,
            .summaryService = summary,
            .onDeviceModel = onDeviceModel,
            .defaults = defaults,
            .hasValidAPIKey = [&openAI](APIProvider provider) { return openAI.hasValidAPIKey(provider); }};
}

inline RecordingViewModel::Services session(RecordingManager& recordingManager, DatabaseNotifier& notifier,
                                            DatabaseManager& databaseManager, NotificationCenter& commandBus,
                                            MeetingNotesGenerator::Services notes) {
    return {.recordingManager = recordingManager,
            .notifier = notifier,
            .databaseManager = databaseManager,
            .notificationCenter = commandBus,
            .notes = std::move(notes)};
}

// The AI notes' parts of a session whose notes are never written: provider
// settings over `defaults` with no key, and no on-device model.
class NoNotesProvider {
public:
    explicit NoNotesProvider(UserDefaults& defaults)
        : m_defaults(defaults), m_openAI(defaults, OnDeviceLanguageModel::systemDefault(), [] { return std::nullopt; }),
          m_summary(OnDeviceLanguageModel::systemDefault()) {}

    MeetingNotesGenerator::Services services() {
        auto services = notes(m_openAI, m_summary, OnDeviceLanguageModel::systemDefault(), m_defaults);
        services.hasValidAPIKey = [](APIProvider) { return false; };
        return services;
    }

private:
    UserDefaults& m_defaults;
    OpenAIManager m_openAI;
    MeetingSummaryService m_summary;
};

} // namespace SessionServices

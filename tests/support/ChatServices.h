#pragma once

#include "session/ChatViewModel.h"
#include "support/FakeOpenAIServer.h"

// The meeting chat's bundle over what the test brings (its provider settings,
// on-device model, notes store and command bus), with both providers' answers
// asked of `server`. A test changes the transcript, the addresses or the wait
// on what it gets.
namespace ChatServices {

inline ChatViewModel::Services chat(OpenAIManager& openAI, OnDeviceLanguageModel& onDeviceModel,
                                    DatabaseManager& databaseManager, NotificationCenter& commandBus,
                                    const FakeOpenAIServer& server) {
    using namespace std::chrono_literals;
    return {.openAIManager = openAI,
            .onDeviceModel = onDeviceModel,
            .databaseManager = databaseManager,
            .notificationCenter = commandBus,
            .transcriptData = [] { return TranscriptData{}; },
            .openAIBaseURL = server.url("/v1"),
            .openRouterBaseURL = server.url("/api/v1"),
            .openRouterTimeout = 30s};
}

} // namespace ChatServices

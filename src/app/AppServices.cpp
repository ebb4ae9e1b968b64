#include "AppServices.h"

#include "ai/OpenAIManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "session/MeetingDetectionService.h"
#include "session/NotificationDelegate.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseNotifier.h"
#include "store/SQLiteManager.h"
#include "transcription/RecordingManager.h"

AppServices AppServices::shared() {
    return {&UserDefaults::standard(),
            &NotificationCenter::defaultCenter(),
            &RecordingManager::shared(),
            &OpenAIManager::shared(),
            []() -> RecordingViewModel& { return RecordingViewModel::shared(); },
            []() -> DatabaseNotifier& { return DatabaseNotifier::shared(); },
            &UserNotificationCenter::current(),
            &NotificationDelegate::shared(),
            [] { (void)MeetingDetectionService::shared(); },
            [] {
                const auto& problem = SQLiteManager::shared().openProblem();
                return problem ? problem->description : QString();
            }};
}

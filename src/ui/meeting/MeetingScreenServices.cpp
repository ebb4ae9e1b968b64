#include "MeetingScreenServices.h"

#include "ActiveMeetingFloatingBar.h"

#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "session/RecordingViewModel.h"
#include "store/DatabaseManager.h"
#include "store/DatabaseNotifier.h"
#include "transcription/RecordingManager.h"

MeetingScreenServices MeetingScreenServices::shared() {
    return MeetingScreenServices{&RecordingViewModel::shared(),
                                 &RecordingManager::shared(),
                                 &DatabaseManager::shared(),
                                 &DatabaseNotifier::shared(),
                                 &UserDefaults::standard(),
                                 &NotificationCenter::defaultCenter(),
                                 &Pasteboard::general(),
                                 [](RecordingViewModel& session, QWidget* parent) {
                                     return new ActiveMeetingFloatingBar(session,
                                                                         NotificationCenter::defaultCenter(),
                                                                         Pasteboard::general(), parent);
                                 }};
}

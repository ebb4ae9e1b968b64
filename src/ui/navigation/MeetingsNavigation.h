#pragma once

#include "platform/ObservableObject.h"
#include "platform/Published.h"

#include <QList>
#include <QUuid>

// The Meetings tab's navigation stack, shared by the tab host and the meetings
// list: the path of meeting ids (at most the one meeting on screen) and whether
// a meeting screen is shown above the list. The host owns it; the list pushes a
// meeting's id to open it and shows the meeting screen for the id on the path.
//
// Main thread only.
class MeetingsNavigation : public ObservableObject {
public:
    MeetingsNavigation() = default;
    MeetingsNavigation(const MeetingsNavigation&) = delete;
    MeetingsNavigation& operator=(const MeetingsNavigation&) = delete;

    Published<QList<QUuid>> meetingNavigationPath{*this};
    Published<bool> isMeetingDetailPresented{*this, false};
};

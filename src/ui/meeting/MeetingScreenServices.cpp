/*
 * Supplies the factory that builds the running meeting's control bar, holding the command bus and
 * clipboard by reference.
 */
#include "MeetingScreenServices.h"

#include "ActiveMeetingFloatingBar.h"

MeetingScreenServices::FloatingBarFactory
MeetingScreenServices::activeMeetingFloatingBar(NotificationCenter& commandBus, Pasteboard& pasteboard) {
    return [&commandBus, &pasteboard](RecordingViewModel& session, QWidget* parent) {
        return new ActiveMeetingFloatingBar(session, commandBus, pasteboard, parent);
    };
}

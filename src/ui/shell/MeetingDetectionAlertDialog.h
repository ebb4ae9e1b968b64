#pragma once

#include "session/MeetingDetectionAlert.h"

// Meeting detection's alert as an application-modal message box: shown
// without blocking the caller (no nested event loop), the first button the
// default; closing it answers as its last button.
namespace MeetingDetectionAlertDialog {
void present(const MeetingDetectionAlert& alert, const MeetingDetectionAlert::Completion& completion);
}

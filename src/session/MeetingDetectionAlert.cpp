/*
 * Logs the alert and completes before returning: two buttons give index 1, one gives 0.
 */
#include "MeetingDetectionAlert.h"

#include "platform/Log.h"

void MeetingDetectionAlert::present(const MeetingDetectionAlert& alert, const Completion& completion) {
    Log("MeetingDetection").info("alert not shown without a window: %s", qPrintable(alert.messageText));
    completion(int(alert.buttons.size()) - 1);
}

#include "MeetingDetectionAlert.h"

#include "platform/Log.h"

namespace {
MeetingDetectionAlert::Presenter& installedPresenter() {
    static MeetingDetectionAlert::Presenter presenter;
    return presenter;
}
} // namespace

void MeetingDetectionAlert::present(const MeetingDetectionAlert& alert, const Completion& completion) {
    if (const auto& presenter = installedPresenter()) {
        presenter(alert, completion);
        return;
    }
    Log("MeetingDetection").info("alert not shown without a window: %s", qPrintable(alert.messageText));
    completion(int(alert.buttons.size()) - 1);
}

void MeetingDetectionAlert::setPresenter(Presenter presenter) {
    installedPresenter() = std::move(presenter);
}

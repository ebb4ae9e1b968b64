/*
 * Supplies the system model as one static object that reports itself unsupported and answers every
 * request with an error.
 */
#include "OnDeviceLanguageModel.h"

#include "MainThread.h"

namespace {

class NoSystemModel final : public OnDeviceLanguageModel {
public:
    Availability availability() const override { return Availability::unsupportedSystem; }

    void respond(const std::optional<QString>&, const QString&, const GenerationOptions&, QObject* context,
                 Completion completion) override {
        // The failure arrives through the completion, tied to the caller's context, just as an
        // answer would.
        MainThread::post(context, [completion = std::move(completion)] {
            completion(Error{QStringLiteral("OnDeviceLanguageModel"), 1,
                             QStringLiteral("This system has no on-device language model.")});
        });
    }
};

} // namespace

OnDeviceLanguageModel& OnDeviceLanguageModel::systemDefault() {
    static NoSystemModel model;
    return model;
}

#pragma once

#include "platform/OnDeviceLanguageModel.h"

#include <QList>

// A scripted on-device model: the availability and the next answer are set by
// the test, every session it is asked to open is recorded.
class FakeOnDeviceLanguageModel final : public OnDeviceLanguageModel {
public:
    struct Session {
        std::optional<QString> instructions;
        QString prompt;
        GenerationOptions options;
    };

    Availability availability() const override { return currentAvailability; }
    void respond(const std::optional<QString>& instructions, const QString& prompt, const GenerationOptions& options,
                 QObject* context, Completion completion) override;

    Availability currentAvailability = Availability::available;
    Result<QString> nextResponse = QString();
    QList<Session> sessions;
};

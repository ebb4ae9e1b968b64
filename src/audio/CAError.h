#pragma once

#include "platform/Error.h"

// A failed read of what the sound server says about its devices.
struct CAError {
    QString message;

    QString description() const { return QStringLiteral("CAError: ") + message; }
    operator Error() const { return {QStringLiteral("CAError"), 0, description()}; }
};

#pragma once

#include "platform/Error.h"

// A failure to set up or run a capture.
struct ProcessTapError {
    QString message;

    QString description() const { return QStringLiteral("ProcessTapError: ") + message; }
    operator Error() const { return {QStringLiteral("ProcessTapError"), 0, description()}; }
};

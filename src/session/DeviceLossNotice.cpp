#include "DeviceLossNotice.h"

QString DeviceLossNotice::text(const std::optional<Error>& cause) {
    return QStringLiteral("Recording stopped: %1. The meeting keeps what was recorded until then.")
        .arg(cause ? cause->description : QStringLiteral("the sound device went away"));
}

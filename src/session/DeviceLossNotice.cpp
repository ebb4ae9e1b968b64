#include "DeviceLossNotice.h"

QString DeviceLossNotice::text(const std::optional<Error>& cause) {
    QString said = cause ? cause->description : QStringLiteral("the sound device went away");
    // A cause that is already a sentence keeps its one full stop.
    while (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    return QStringLiteral("Recording stopped: %1. The meeting keeps what was recorded until then.").arg(said);
}

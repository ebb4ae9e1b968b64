#pragma once

#include "platform/Error.h"

#include <QString>

// The errors a model download ends with, in the "SpeechRecognizers" domain;
// those a user can mend say what to do.
namespace ModelDownloadFailure {

enum Code { network = 10, unreachable, stalled, httpStatus, size, checksum, disk };

Error make(Code code, const QString& message);
Error networkError(const QString& reason);
Error statusError(int status);
Error unreachableWithin(int connectTimeoutMs);

} // namespace ModelDownloadFailure

#pragma once

#include "platform/Error.h"

#include <QString>

// The errors a model download ends with, in the "SpeechRecognizers" domain,
// written for the user: the cause in plain words and what to do. What the
// network, the files or the server said (a host, a path, a file's name, Qt's
// words) is written to the log here, never into the text.
namespace ModelDownloadFailure {

enum Code { network = 10, unreachable, stalled, httpStatus, size, checksum, disk };

Error make(Code code, const QString& message);
// The connection failed; `reason` is the network's own words.
Error networkError(const QString& reason);
Error statusError(int status);
Error unreachableWithin(int connectTimeoutMs);
Error stalledDownload();
// A file came short, of another size or content than announced (`code` is
// network, size or checksum); `detail` says which and how.
Error arrivedDamaged(Code code, const QString& detail);
// The model's files could not be written on this computer; `detail` says which and why.
Error notSaved(const QString& detail);

} // namespace ModelDownloadFailure

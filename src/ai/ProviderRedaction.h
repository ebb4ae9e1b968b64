#pragma once

#include <QString>

class QUrl;
struct SummaryProviderConfiguration;

// Addresses may carry user information ("http://user:token@host/v1") and error
// texts may echo the key: neither may reach a log line, an error text or a note.
namespace ProviderRedaction {

// The address as text, without user name and password.
QString shownURL(const QUrl& url);

// The text with the base address shown without its user information, and the
// key and the address's token replaced by a mask where they are long enough to
// be told from ordinary text (8 characters or more).
QString redacted(QString text, const SummaryProviderConfiguration& configuration);

} // namespace ProviderRedaction

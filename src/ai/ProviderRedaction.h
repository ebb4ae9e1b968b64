#pragma once

#include <QString>

class QUrl;
struct SummaryProviderConfiguration;

// Addresses may carry user information ("http://user:token@host/v1") and error
// texts may echo the key: neither may reach a log line, an error text or a note.
namespace ProviderRedaction {

// The address as text, without user name and password.
QString shownURL(const QUrl& url);

// The text with the configuration's key, the user information of its base
// address and the full address replaced by harmless forms.
QString redacted(QString text, const SummaryProviderConfiguration& configuration);

} // namespace ProviderRedaction

#include "ProviderRedaction.h"

#include "SummaryProviderConfiguration.h"

namespace ProviderRedaction {

namespace {

const QString hidden = QStringLiteral("[hidden]");
// A shorter user name, token or key cannot be told from ordinary words, and
// masking every "u" of a message would hide what the server said.
constexpr qsizetype shortestSecret = 8;

void hideSecret(QString& text, const QString& secret) {
    if (secret.size() >= shortestSecret)
        text.replace(secret, hidden);
}

} // namespace

QString shownURL(const QUrl& url) {
    return url.toString(QUrl::RemoveUserInfo);
}

QString redacted(QString text, const SummaryProviderConfiguration& configuration) {
    if (configuration.baseURL && !configuration.baseURL->userInfo().isEmpty()) {
        const QUrl& url = *configuration.baseURL;
        // The address never shows its user information, however short: the
        // authority covers the full address and "user:token@host" alike.
        QUrl withoutUserInfo = url;
        withoutUserInfo.setUserInfo(QString());
        for (const auto form : {QUrl::FullyEncoded, QUrl::PrettyDecoded})
            text.replace(url.authority(form), withoutUserInfo.authority(form));
        for (const auto form : {QUrl::FullyEncoded, QUrl::PrettyDecoded})
            hideSecret(text, url.userInfo(form));
        for (const auto form : {QUrl::FullyEncoded, QUrl::FullyDecoded})
            hideSecret(text, url.password(form));
    }
    hideSecret(text, configuration.apiKey.value_or(QString()).trimmed());
    return text;
}

} // namespace ProviderRedaction

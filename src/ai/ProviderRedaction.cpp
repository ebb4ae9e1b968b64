#include "ProviderRedaction.h"

#include "SummaryProviderConfiguration.h"

namespace ProviderRedaction {

namespace {
const QString hidden = QStringLiteral("[hidden]");
}

QString shownURL(const QUrl& url) {
    return url.toString(QUrl::RemoveUserInfo);
}

QString redacted(QString text, const SummaryProviderConfiguration& configuration) {
    if (configuration.baseURL && !configuration.baseURL->userInfo().isEmpty()) {
        const QUrl& url = *configuration.baseURL;
        for (const auto form : {QUrl::FullyEncoded, QUrl::PrettyDecoded}) {
            text.replace(url.toString(form), shownURL(url));
            text.replace(url.userInfo(form), hidden);
        }
        for (const auto form : {QUrl::FullyEncoded, QUrl::FullyDecoded}) {
            if (!url.password(form).isEmpty())
                text.replace(url.password(form), hidden);
        }
    }
    const QString key = configuration.apiKey.value_or(QString()).trimmed();
    if (!key.isEmpty())
        text.replace(key, hidden);
    return text;
}

} // namespace ProviderRedaction

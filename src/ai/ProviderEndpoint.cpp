#include "ProviderEndpoint.h"

#include "ProviderTraits.h"

#include <QUrl>

QString ProviderEndpoint::cloudBaseURL(APIProvider provider) {
    return QString::fromLatin1(ProviderTraits::of(provider).cloudBaseURL);
}

bool ProviderEndpoint::isLocalServer(APIProvider provider) {
    return ProviderTraits::of(provider).isLocalServer();
}

bool ProviderEndpoint::isServerAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString ProviderEndpoint::normalizeLocalBaseURL(const QString& text, APIProvider provider) {
    const QString trimmed = text.trimmed();
    if (!isLocalServer(provider))
        return trimmed;
    // An empty text is a valid empty reference; QUrl calls it invalid.
    QUrl url(trimmed, QUrl::StrictMode);
    if (!trimmed.isEmpty() && !url.isValid())
        return trimmed;
    QString path = url.path();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        url.setPath(QStringLiteral("/v1"));
    else if (path == QLatin1String("v1") || path.startsWith(QLatin1String("v1/")))
        url.setPath(QLatin1Char('/') + path);
    const QString rebuilt = url.toString();
    return rebuilt.isEmpty() ? trimmed : rebuilt;
}

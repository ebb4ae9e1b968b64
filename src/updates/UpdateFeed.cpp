/*
 * Reads a release description strictly: one wrong field rejects the whole body, so a caller never
 * gets a half-filled feed. parse and isNewerThan both send versions through dottedNumber, which
 * makes the feed's and the build's comparable. Texts are trimmed first, so stray spaces around a
 * version or address do no harm.
 */
#include "UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

std::optional<QVersionNumber> dottedNumber(const QString& text) {
    static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
    if (!dotted.match(text).hasMatch())
        return std::nullopt;
    // Normalizing drops trailing zeros, so 1.4.0 and 1.4 compare equal; otherwise the longer one
    // would count as newer.
    return QVersionNumber::fromString(text).normalized();
}

} // namespace

std::optional<UpdateFeed> UpdateFeed::parse(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue address = object.value(QLatin1String("downloadURL"));
    const QJsonValue notes = object.value(QLatin1String("releaseNotes"));
    // Notes left out are undefined and become an empty string below, but an explicit null is
    // rejected.
    if (!version.isString() || !address.isString() || !(notes.isString() || notes.isUndefined()))
        return std::nullopt;

    UpdateFeed feed;
    feed.versionText = version.toString().trimmed();
    const auto number = dottedNumber(feed.versionText);
    if (!number)
        return std::nullopt;
    feed.version = *number;
    feed.downloadURL = QUrl(address.toString().trimmed(), QUrl::StrictMode);
    const QString scheme = feed.downloadURL.scheme().toLower();
    if (!feed.downloadURL.isValid() || feed.downloadURL.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    feed.releaseNotes = notes.toString().trimmed();
    return feed;
}

bool UpdateFeed::isNewerThan(const QString& currentVersion) const {
    const auto current = dottedNumber(currentVersion.trimmed());
    // Segments compare as numbers, so 1.10 is newer than 1.9.
    return !current || QVersionNumber::compare(version, *current) > 0;
}

#include "IsoDate.h"

#include <QRegularExpression>

namespace IsoDate {

QString format(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")); }

std::optional<QDateTime> parse(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const auto time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

QDateTime parseOrNow(const QString& text) { return parse(text).value_or(QDateTime::currentDateTimeUtc()); }

QDateTime now() {
    const auto time = QDateTime::currentDateTimeUtc();
    return time.addMSecs(-time.time().msec());
}

} // namespace IsoDate

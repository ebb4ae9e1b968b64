#include "IsoDate.h"

#include <QRegularExpression>

namespace IsoDate {

QString format(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")); }

namespace {

// The digits of text[from, from + count) as a number; -1 when one is no digit.
int digits(const QString& text, qsizetype from, qsizetype count) {
    int value = 0;
    for (auto i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The form this store writes, "yyyy-MM-ddTHH:mm:ssZ", read without the general
// parser: a listing reads two of them for every note.
std::optional<QDateTime> parseStoredForm(const QString& text) {
    if (text.size() != 20 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' ||
        text.at(13) != u':' || text.at(16) != u':' || text.at(19) != u'Z')
        return std::nullopt;
    const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    const QTime time(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

std::optional<QDateTime> parse(const QString& text) {
    if (auto stored = parseStoredForm(text))
        return stored;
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

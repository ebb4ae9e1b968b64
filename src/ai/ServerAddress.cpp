#include "ServerAddress.h"

namespace ServerAddress {

namespace {

// Where the authority starts and ends, or nothing without "://".
struct Authority {
    qsizetype begin = -1;
    qsizetype end = -1;
};

Authority authorityOf(const QString& text) {
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    if (separator < 0)
        return {};
    const qsizetype begin = separator + 3;
    qsizetype end = begin;
    while (end < text.size() && !QStringView(u"/?#").contains(text.at(end)))
        ++end;
    return {begin, end};
}

} // namespace

Parts split(const QString& text) {
    const Authority authority = authorityOf(text);
    if (authority.begin < 0)
        return {text, {}};
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), authority.end - 1);
    if (at < authority.begin)
        return {text, {}};
    return {text.left(authority.begin) + text.mid(at + 1), text.mid(authority.begin, at - authority.begin)};
}

QString withUserInfo(const QString& text, const QString& userInfo) {
    const Authority authority = authorityOf(text);
    if (authority.begin < 0 || userInfo.isEmpty() || !split(text).userInfo.isEmpty())
        return text;
    return text.left(authority.begin) + userInfo + QLatin1Char('@') + text.mid(authority.begin);
}

} // namespace ServerAddress

#include "GeneratedTitle.h"

#include <QRegularExpression>
#include <QStringList>

namespace GeneratedTitle {

namespace {

const QString quoteMarks = QStringLiteral("\"'\u201C\u201D\u2018\u2019\u00AB\u00BB\u201E");

bool isFence(const QString& line) {
    return line.startsWith(QLatin1String("```")) || line.startsWith(QLatin1String("~~~"));
}

QString withoutMarks(QString line) {
    // Block marks at the start: headings, quotes, list bullets and numbers.
    static const QRegularExpression blockMarks(QStringLiteral(R"(^(?:[#>]+\s*|[-+]\s+|\d+[.)]\s+)+)"));
    line.remove(blockMarks);
    // Emphasis and code marks wherever they stand.
    static const QRegularExpression inlineMarks(QStringLiteral("[*_`]"));
    line.remove(inlineMarks);
    line = line.simplified();
    while (line.size() >= 2 && quoteMarks.contains(line.front()) && quoteMarks.contains(line.back()))
        line = line.mid(1, line.size() - 2).trimmed();
    return line;
}

QString cutAtWord(const QString& title) {
    if (title.size() <= maximumLength)
        return title;
    QString cut = title.left(maximumLength + 1);
    const qsizetype lastSpace = cut.lastIndexOf(QLatin1Char(' '));
    cut = lastSpace > 0 ? cut.left(lastSpace) : title.left(maximumLength);
    static const QRegularExpression trailingSeparators(QStringLiteral(R"([\s,;:\-\x{2013}\x{2014}]+$)"));
    return cut.remove(trailingSeparators);
}

} // namespace

QString from(const QString& answer) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n\u2028\u2029]"));
    for (const QString& raw : answer.split(lineBreaks)) {
        const QString line = raw.trimmed();
        if (isFence(line))
            continue;
        if (const QString title = withoutMarks(line); !title.isEmpty())
            return cutAtWord(title);
    }
    return {};
}

} // namespace GeneratedTitle

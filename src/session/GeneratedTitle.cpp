#include "GeneratedTitle.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace GeneratedTitle {

namespace {

const QString quoteMarks = QStringLiteral("\"'\u201C\u201D\u2018\u2019\u00AB\u00BB\u201E");

bool isFence(const QString& line) {
    return line.startsWith(QLatin1String("```")) || line.startsWith(QLatin1String("~~~"));
}

// What a reasoning model wrote before it was cut off inside its reasoning:
// the reasoning is not the answer. (A finished reasoning block is taken out
// before the answer gets here.)
QString withoutUnfinishedReasoning(QString answer) {
    const qsizetype opened = answer.lastIndexOf(QLatin1String("<think>"));
    if (opened >= 0 && answer.indexOf(QLatin1String("</think>"), opened) < 0)
        answer.truncate(opened);
    return answer;
}

QString withoutMarks(QString line) {
    // Block marks at the start: headings, quotes, list bullets and numbers.
    static const QRegularExpression blockMarks(QStringLiteral(R"(^(?:[#>]+\s*|[-+]\s+|\d+[.)]\s+)+)"));
    line.remove(blockMarks);
    // Emphasis and code marks; an underscore only at a word's edge, as inside
    // one (config_loader) it is part of the word.
    static const QRegularExpression inlineMarks(
        QStringLiteral(R"([*`]|(?<![\p{L}\p{N}])_+|_+(?![\p{L}\p{N}]))"));
    line.remove(inlineMarks);
    line = line.simplified();
    static const QRegularExpression label(
        QStringLiteral(R"(^(?:(?:suggested|proposed|meeting)\s+)?title\s*:\s*)"),
        QRegularExpression::CaseInsensitiveOption);
    line.remove(label);
    while (line.size() >= 2 && quoteMarks.contains(line.front()) && quoteMarks.contains(line.back()))
        line = line.mid(1, line.size() - 2).trimmed();
    return line;
}

// A line with words that does not introduce what follows ("Here is a title:").
bool isUsable(const QString& line) {
    static const QRegularExpression words(QStringLiteral(R"([\p{L}\p{N}])"));
    return line.contains(words) && !line.endsWith(QLatin1Char(':'));
}

QString cutAtWord(const QString& title) {
    if (title.size() <= maximumLength)
        return title;
    const qsizetype lastSpace = title.lastIndexOf(QLatin1Char(' '), maximumLength);
    qsizetype end = lastSpace;
    if (end <= 0) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, title);
        characters.setPosition(maximumLength);
        end = characters.isAtBoundary() ? maximumLength : characters.toPreviousBoundary();
    }
    static const QRegularExpression trailingSeparators(QStringLiteral(R"([\s,;:\-\x{2013}\x{2014}]+$)"));
    return title.left(end).remove(trailingSeparators);
}

} // namespace

QString from(const QString& answer) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n\u2028\u2029]"));
    for (const QString& raw : withoutUnfinishedReasoning(answer).split(lineBreaks)) {
        const QString line = raw.trimmed();
        if (isFence(line))
            continue;
        if (const QString title = withoutMarks(line); isUsable(title))
            return cutAtWord(title);
    }
    return {};
}

} // namespace GeneratedTitle

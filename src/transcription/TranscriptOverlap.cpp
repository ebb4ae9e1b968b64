/*
 * Cuts the repeated start of a text by comparing words, trying the longest possible repeat first.
 */
#include "TranscriptOverlap.h"

#include <QStringList>

#include <algorithm>

namespace TranscriptOverlap {

QString removeOverlap(const QString& previous, const QString& current) {
    if (previous.isEmpty() || current.isEmpty())
        return current;
    const QStringList previousWords = previous.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList words = current.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (previousWords.isEmpty() || words.isEmpty())
        return current;
    const qsizetype longest = std::min<qsizetype>({previousWords.size(), words.size(), 15});
    // For "meet on Monday" and "on monday at ten", k = 3 fails, k = 2 matches and "at ten" is
    // left. A single repeated word is kept, as it may be chance.
    for (qsizetype k = longest; k >= 2; --k) {
        const qsizetype start = previousWords.size() - k;
        bool same = true;
        for (qsizetype i = 0; i < k && same; ++i)
            same = previousWords[start + i].toLower() == words[i].toLower();
        if (same)
            return words.mid(k).join(QLatin1Char(' '));
    }
    return current;
}

} // namespace TranscriptOverlap

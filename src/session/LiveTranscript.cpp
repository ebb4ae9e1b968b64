#include "LiveTranscript.h"

#include "transcription/TranscriptionResult.h"

#include <algorithm>

namespace LiveTranscript {

const QSet<QString>& silencePhrasesToFilter() {
    static const QSet<QString> phrases{QStringLiteral("thank you"), QStringLiteral("thank you."),
                                       QStringLiteral("i'm"), QStringLiteral("you"), QStringLiteral("you.")};
    return phrases;
}

bool isSilencePhrase(const QString& text) {
    // Only single UTF-16 units lower-case to the phrases' ASCII letters, so a
    // longer text is no phrase: this spares lower-casing every result of a long
    // meeting on every update.
    static const qsizetype longest = [] {
        qsizetype length = 0;
        for (const auto& phrase : silencePhrasesToFilter())
            length = std::max(length, phrase.size());
        return length;
    }();
    // A longer text can only trim down to a phrase when it starts or ends with
    // blanks; every update passes over the others without trimming them.
    if (text.size() > longest && !text.front().isSpace() && !text.back().isSpace())
        return false;
    const QStringView trimmed = QStringView(text).trimmed();
    return trimmed.size() <= longest && silencePhrasesToFilter().contains(trimmed.toString().toLower());
}

QList<TranscriptionResult> sortedByTime(QList<TranscriptionResult> results) {
    const auto earlier = [](const TranscriptionResult& a, const TranscriptionResult& b) {
        return a.timestamp < b.timestamp;
    };
    // The recording's list is nearly always in time order already; checking on
    // const iterators keeps it shared instead of copying it.
    if (!std::is_sorted(results.cbegin(), results.cend(), earlier))
        std::stable_sort(results.begin(), results.end(), earlier);
    return results;
}

QList<TranscriptionResult> keptInTimeOrder(const QList<TranscriptionResult>& results) {
    QList<TranscriptionResult> kept = results;
    // Detaches only when a phrase is found.
    kept.removeIf([](const TranscriptionResult& result) { return isSilencePhrase(result.text); });
    return sortedByTime(std::move(kept));
}

QList<TranscriptionResult> displayed(const QList<TranscriptionResult>& sorted) {
    if (sorted.size() <= maxTranscriptionMessages)
        return sorted;
    return sorted.mid(sorted.size() - maxTranscriptionMessages);
}

QString plainText(const QList<TranscriptionResult>& sorted, const QString& separator,
                  const QString& leading) {
    QStringList texts;
    texts.reserve(sorted.size() + 1);
    if (!leading.isEmpty())
        texts.append(leading);
    for (const auto& result : sorted)
        texts.append(result.text);
    return texts.join(separator);
}

QString formatTranscriptForAI(const QList<TranscriptionResult>& results) {
    QString text;
    for (const auto& result : sortedByTime(results)) {
        const QString tag =
            result.source == QLatin1String("system") ? QStringLiteral("system") : QStringLiteral("user");
        text += QLatin1Char('<') + tag + QLatin1Char('>') + result.text + QStringLiteral("</") + tag +
                QStringLiteral(">\n\n");
    }
    return text;
}

} // namespace LiveTranscript

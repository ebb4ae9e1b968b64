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
    return silencePhrasesToFilter().contains(text.trimmed().toLower());
}

QList<TranscriptionResult> sortedByTime(QList<TranscriptionResult> results) {
    std::stable_sort(
        results.begin(), results.end(),
        [](const TranscriptionResult& a, const TranscriptionResult& b) { return a.timestamp < b.timestamp; });
    return results;
}

QList<TranscriptionResult> keptInTimeOrder(const QList<TranscriptionResult>& results) {
    QList<TranscriptionResult> kept;
    kept.reserve(results.size());
    for (const auto& result : results) {
        if (!isSilencePhrase(result.text))
            kept.append(result);
    }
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

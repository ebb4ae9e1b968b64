/*
 * Decides which kept results survive a new one and builds a short summary of a list. Both
 * functions work on copies, so the caller's list stays as it was and adding the new result is left
 * to the caller.
 */
#include "TranscriptMerge.h"

#include <QStringList>

#include <algorithm>

namespace TranscriptMerge {

std::optional<QList<TranscriptionResult>> withoutReplaced(const QList<TranscriptionResult>& kept,
                                                          const TranscriptionResult& result) {
    const auto sameSlot = [&result](const TranscriptionResult& entry) {
        return entry.chunkIndex == result.chunkIndex && entry.source == result.source;
    };
    // Nothing returned means the snapshot is to be dropped, unlike an empty list, which means no
    // other entries remain.
    if (result.isEager && std::any_of(kept.begin(), kept.end(),
                                      [&](const auto& entry) { return sameSlot(entry) && !entry.isEager; }))
        return std::nullopt;
    QList<TranscriptionResult> rest = kept;
    rest.removeIf([&](const TranscriptionResult& entry) {
        return sameSlot(entry) && (!result.isEager || entry.isEager);
    });
    return rest;
}

QString summary(QList<TranscriptionResult> results) {
    std::stable_sort(results.begin(), results.end(),
                     [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
    QStringList texts;
    for (const auto& entry : results)
        texts.append(entry.text);
    // The count is filled in first, so a "%1" within the texts is not taken for a placeholder.
    return QStringLiteral("Summary of %1 transcriptions: %2...")
        .arg(results.size())
        .arg(texts.join(QLatin1Char(' ')).left(100));
}

} // namespace TranscriptMerge

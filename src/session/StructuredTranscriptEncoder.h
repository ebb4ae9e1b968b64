#pragma once

#include <QList>
#include <QString>

#include <optional>

struct TranscriptionResult;

// Writes the structured transcript of a meeting: "[]" for no results, else the
// pretty-printed JSON array with the keys in field order and ISO 8601 dates;
// "{}" when a text is not UTF-8. LiveTranscriptText keeps the live form up to
// date one result at a time from the same objects.
class StructuredTranscriptEncoder {
public:
    // `sorted` is in time order.
    static QString encode(const QList<TranscriptionResult>& sorted);
    // One result's object exactly as the whole array writes it, or nothing when
    // its text is not UTF-8.
    static std::optional<QString> object(const TranscriptionResult& result);
    // The array around the objects joined by `separator`.
    static constexpr QLatin1StringView opening{"[\n"};
    static constexpr QLatin1StringView separator{",\n"};
    static constexpr QLatin1StringView closing{"\n]"};
};

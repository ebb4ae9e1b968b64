/*
 * Cuts each result's object out of a one-element encodeArray() output and joins the pieces, so a
 * single object and the whole array share one format.
 */
#include "StructuredTranscriptEncoder.h"

#include "transcription/TranscriptionResult.h"

#include <QStringDecoder>

QString StructuredTranscriptEncoder::encode(const QList<TranscriptionResult>& sorted) {
    if (sorted.isEmpty())
        return QStringLiteral("[]");
    QString out = opening;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const auto piece = object(sorted[i]);
        if (!piece)
            return QStringLiteral("{}");
        if (i > 0)
            out += separator;
        out += *piece;
    }
    out += closing;
    return out;
}

std::optional<QString> StructuredTranscriptEncoder::object(const TranscriptionResult& result) {
    const QByteArray single = TranscriptionResult::encodeArray({result});
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString object = decoder.decode(single.mid(2, single.size() - 4)); // without "[\n" and "\n]"
    // The conversion to QString above runs the decoder, so the error is known only now.
    if (decoder.hasError())
        return std::nullopt;
    return object;
}

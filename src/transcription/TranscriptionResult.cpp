/*
 * Converts transcription results to and from the JSON text of a transcript. decodeArray checks the
 * outer array and passes each element to fromJson, which checks types first and contents second;
 * the first failure ends the whole decode with an error from decodingError. encodeArray builds the
 * text by hand and leaves out the recording field, so a decoded result has that field empty.
 */
#include "TranscriptionResult.h"

#include "store/IsoDate.h"
#include "store/JsonValueText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Failures share the same first string and the number 1, so only the description tells them apart.
Error decodingError(const QString& description) {
    return Error{QStringLiteral("TranscriptionResult"), 1, description};
}

} // namespace

// The last call fills both remaining places at once, so a "%3" inside the source would stay as
// text instead of being replaced. Chunk 3 from "mic" gives "3-mic-eager" when eager and
// "3-mic-final" otherwise.
QString TranscriptionResult::id() const {
    return QStringLiteral("%1-%2-%3")
        .arg(chunkIndex)
        .arg(source, isEager ? QStringLiteral("eager") : QStringLiteral("final"));
}

Result<TranscriptionResult> TranscriptionResult::fromJson(const QJsonObject& object) {
    const auto text = object.value(QStringLiteral("text"));
    const auto timestamp = object.value(QStringLiteral("timestamp"));
    const auto isPartial = object.value(QStringLiteral("isPartial"));
    const auto chunkIndex = object.value(QStringLiteral("chunkIndex"));
    const auto source = object.value(QStringLiteral("source"));
    const auto isEager = object.value(QStringLiteral("isEager"));
    // An absent key reads as an undefined value, which fails its type test, so absence and a wrong
    // type share one error. An empty string passes.
    if (!text.isString() || !timestamp.isString() || !isPartial.isBool() || !chunkIndex.isDouble() ||
        !source.isString() || !isEager.isBool())
        return decodingError(
            QStringLiteral("A transcription result lacks a key or has a value of another type"));
    // JSON has one number type, so isDouble also accepts fractions. The round trip through qint64
    // sorts them out: 3.0 comes back as 3.0 and passes, 3.5 comes back as 3.0 and is refused.
    const double index = chunkIndex.toDouble();
    if (index != double(qint64(index)))
        return decodingError(QStringLiteral("A transcription result's chunk index is not an integer"));
    const auto time = IsoDate::parse(timestamp.toString());
    if (!time)
        return decodingError(QStringLiteral("A transcription result's timestamp is not an ISO 8601 date"));
    return TranscriptionResult{text.toString(),   *time,           isPartial.toBool(), qint64(index),
                               source.toString(), isEager.toBool()};
}

// QJsonObject would sort its keys by name, which is why the text is put together here. An empty
// list gives an array with a blank line between its brackets, which decodeArray reads back as an
// empty list.
QByteArray TranscriptionResult::encodeArray(const QList<TranscriptionResult>& results) {
    // Written key by key, so the keys keep their field order.
    if (results.isEmpty())
        return "[\n\n]";
    QByteArray out = "[\n";
    for (qsizetype i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        out += "  {\n";
        out += "    \"text\" : " + jsonValueText(r.text) + ",\n";
        out += "    \"timestamp\" : " + jsonValueText(IsoDate::format(r.timestamp)) + ",\n";
        out += "    \"isPartial\" : " + jsonValueText(r.isPartial) + ",\n";
        out += "    \"chunkIndex\" : " + jsonValueText(r.chunkIndex) + ",\n";
        out += "    \"source\" : " + jsonValueText(r.source) + ",\n";
        out += "    \"isEager\" : " + jsonValueText(r.isEager) + "\n";
        // JSON allows no comma after the last object, so only an element with a successor gets
        // one.
        out += i + 1 < results.size() ? "  },\n" : "  }\n";
    }
    out += "]";
    return out;
}

Result<QList<TranscriptionResult>> TranscriptionResult::decodeArray(const QByteArray& json) {
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return decodingError(QStringLiteral("The transcript is not a JSON array"));
    QList<TranscriptionResult> results;
    // Results gathered before a bad element are dropped with the early return, so a caller gets
    // the full list or an error, not a shortened transcript.
    for (const auto& element : document.array()) {
        if (!element.isObject())
            return decodingError(QStringLiteral("A transcription result is not a JSON object"));
        auto result = fromJson(element.toObject());
        if (!result)
            return result.error();
        results.append(std::move(result).value());
    }
    return results;
}

#include "TranscriptionResult.h"

#include "store/IsoDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

Error decodingError(const QString& description) {
    return Error{QStringLiteral("TranscriptionResult"), 1, description};
}

} // namespace

QString TranscriptionResult::id() const {
    return QStringLiteral("%1-%2-%3")
        .arg(chunkIndex)
        .arg(source, isEager ? QStringLiteral("eager") : QStringLiteral("final"));
}

QJsonObject TranscriptionResult::toJson() const {
    // QJsonObject sorts its keys; the field order is restored by encodeArray().
    return QJsonObject{
        {QStringLiteral("text"), text},           {QStringLiteral("timestamp"), IsoDate::format(timestamp)},
        {QStringLiteral("isPartial"), isPartial}, {QStringLiteral("chunkIndex"), chunkIndex},
        {QStringLiteral("source"), source},       {QStringLiteral("isEager"), isEager}};
}

Result<TranscriptionResult> TranscriptionResult::fromJson(const QJsonObject& object) {
    const auto text = object.value(QStringLiteral("text"));
    const auto timestamp = object.value(QStringLiteral("timestamp"));
    const auto isPartial = object.value(QStringLiteral("isPartial"));
    const auto chunkIndex = object.value(QStringLiteral("chunkIndex"));
    const auto source = object.value(QStringLiteral("source"));
    const auto isEager = object.value(QStringLiteral("isEager"));
    if (!text.isString() || !timestamp.isString() || !isPartial.isBool() || !chunkIndex.isDouble() ||
        !source.isString() || !isEager.isBool())
        return decodingError(
            QStringLiteral("A transcription result lacks a key or has a value of another type"));
    const double index = chunkIndex.toDouble();
    if (index != double(qint64(index)))
        return decodingError(QStringLiteral("A transcription result's chunk index is not an integer"));
    const auto time = IsoDate::parse(timestamp.toString());
    if (!time)
        return decodingError(QStringLiteral("A transcription result's timestamp is not an ISO 8601 date"));
    return TranscriptionResult{text.toString(),   *time,           isPartial.toBool(), qint64(index),
                               source.toString(), isEager.toBool()};
}

QByteArray TranscriptionResult::encodeArray(const QList<TranscriptionResult>& results) {
    // Written by hand so the keys keep their field order; each value is encoded by QJsonDocument.
    const auto value = [](const QJsonValue& v) {
        const auto document = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return document.mid(1, document.size() - 2);
    };
    if (results.isEmpty())
        return "[\n\n]";
    QByteArray out = "[\n";
    for (qsizetype i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        out += "  {\n";
        out += "    \"text\" : " + value(r.text) + ",\n";
        out += "    \"timestamp\" : " + value(IsoDate::format(r.timestamp)) + ",\n";
        out += "    \"isPartial\" : " + value(r.isPartial) + ",\n";
        out += "    \"chunkIndex\" : " + value(r.chunkIndex) + ",\n";
        out += "    \"source\" : " + value(r.source) + ",\n";
        out += "    \"isEager\" : " + value(r.isEager) + "\n";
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

#include "StructuredTranscriptEncoder.h"

#include "transcription/TranscriptionResult.h"

#include <QStringDecoder>

#include <optional>

namespace {

QString keyOf(const TranscriptionResult& result) {
    return result.id() + QLatin1Char('|') + QString::number(result.timestamp.toMSecsSinceEpoch()) +
           (result.isPartial ? QLatin1String("|p|") : QLatin1String("|f|")) + result.text;
}

// The object of one result exactly as the whole array's encoding writes it,
// or nothing when its text is not UTF-8.
std::optional<QString> objectOf(const TranscriptionResult& result) {
    const QByteArray single = TranscriptionResult::encodeArray({result});
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString object = decoder.decode(single.mid(2, single.size() - 4)); // without "[\n" and "\n]"
    if (decoder.hasError())
        return std::nullopt;
    return object;
}

} // namespace

QString StructuredTranscriptEncoder::encode(const QList<TranscriptionResult>& sorted) {
    if (sorted.isEmpty()) {
        m_objects.clear();
        return QStringLiteral("[]");
    }
    QHash<QString, QString> objects;
    objects.reserve(sorted.size());
    QString out;
    out.reserve(m_lastSize + m_lastSize / 8 + 1024);
    out += QLatin1String("[\n");
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QString key = keyOf(sorted[i]);
        const auto known = m_objects.constFind(key);
        std::optional<QString> object =
            known != m_objects.constEnd() ? std::optional(*known) : objectOf(sorted[i]);
        if (!object)
            return QStringLiteral("{}");
        out += *object;
        out += i + 1 < sorted.size() ? QLatin1String(",\n") : QLatin1String("\n");
        objects.insert(key, std::move(*object));
    }
    out += QLatin1Char(']');
    m_objects = std::move(objects);
    m_lastSize = out.size();
    return out;
}

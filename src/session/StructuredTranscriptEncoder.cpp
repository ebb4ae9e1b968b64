#include "StructuredTranscriptEncoder.h"

#include "transcription/TranscriptionResult.h"

#include <QStringDecoder>

#include <optional>

namespace {

bool sameFields(const TranscriptionResult& a, const TranscriptionResult& b) {
    return a.chunkIndex == b.chunkIndex && a.isEager == b.isEager && a.isPartial == b.isPartial &&
           a.timestamp == b.timestamp && a.source == b.source && a.text == b.text;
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
    ++m_generation;
    QString out;
    out.reserve(m_lastSize + m_lastSize / 8 + 1024);
    out += QLatin1String("[\n");
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const auto& result = sorted[i];
        const Identity identity{result.chunkIndex, result.source, result.isEager};
        auto known = m_objects.find(identity);
        if (known == m_objects.end() || !sameFields(known->result, result)) {
            auto object = objectOf(result);
            if (!object)
                return QStringLiteral("{}");
            known = m_objects.insert(identity, Encoded{result, std::move(*object), 0});
        }
        known->generation = m_generation;
        out += known->object;
        out += i + 1 < sorted.size() ? QLatin1String(",\n") : QLatin1String("\n");
    }
    out += QLatin1Char(']');
    // Results gone from the list, such as an eager one replaced by its final one, leave the cache.
    if (m_objects.size() > sorted.size())
        m_objects.removeIf([this](const auto& entry) { return entry.value().generation != m_generation; });
    m_lastSize = out.size();
    return out;
}

/*
 * Writes a transcript's plain and structured forms side by side, reusing the text of the results
 * that begin both the old and the new list. update() finds how many those are, encodes the rest,
 * cuts both old forms at the recorded end of the last kept result and appends from there. The
 * results, both texts and both lists of ends describe the same list, so they have to change
 * together.
 */
#include "LiveTranscriptText.h"

#include "StructuredTranscriptEncoder.h"

#include <QStringView>

#include <algorithm>
#include <optional>

namespace {

const QLatin1StringView plainSeparator{"\n\n"};

// Strings taken from the same place are equal without reading them.
bool sameText(const QString& a, const QString& b) {
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

// A result that differs only in its recording counts as the same.
bool sameResult(const TranscriptionResult& a, const TranscriptionResult& b) {
    return a.chunkIndex == b.chunkIndex && a.isEager == b.isEager && a.isPartial == b.isPartial &&
           a.timestamp == b.timestamp && sameText(a.source, b.source) && sameText(a.text, b.text);
}

// How many results begin both lists alike.
qsizetype sameLeadingResults(const QList<TranscriptionResult>& a, const QList<TranscriptionResult>& b) {
    const qsizetype shorter = std::min(a.size(), b.size());
    // Lists that still share their data agree over the whole shorter one, so no result is
    // compared.
    if (a.constData() == b.constData())
        return shorter;
    qsizetype same = 0;
    while (same < shorter && sameResult(a[same], b[same]))
        ++same;
    return same;
}

} // namespace

void LiveTranscriptText::update(const QList<TranscriptionResult>& sorted, const QString& leading) {
    const bool sameLeading = sameText(leading, m_leading);
    // The leading text stands before every result, so a change of it leaves no plain text to keep.
    const qsizetype kept = sameLeading ? sameLeadingResults(m_results, sorted) : 0;
    // Both sizes matter: a list cut from 5 results to its first 3 keeps all 3, yet has to be
    // written again.
    const bool unchanged = sameLeading && kept == m_results.size() && kept == sorted.size();
    // Taken even when nothing changed, so that the next update can find the data shared and skip
    // the comparison.
    m_results = sorted;
    if (unchanged)
        return;
    m_leading = leading;

    // Encoded before either form is built, so their full sizes are known and each is reserved
    // once.
    QList<std::optional<QString>> objects;
    objects.reserve(sorted.size() - kept);
    qsizetype plainAdded = 0;
    qsizetype structuredAdded = 0;
    for (qsizetype i = kept; i < sorted.size(); ++i) {
        objects.append(StructuredTranscriptEncoder::object(sorted[i]));
        plainAdded += plainSeparator.size() + sorted[i].text.size();
        structuredAdded +=
            StructuredTranscriptEncoder::separator.size() + (objects.last() ? objects.last()->size() : 0);
    }

    // Fresh strings: the published ones share the old texts and must not change.
    const QStringView plainKept = kept > 0 ? QStringView(m_plain).first(m_plainEnds[kept - 1]) : leading;
    const QStringView structuredKept =
        kept > 0 ? QStringView(m_structured).first(m_structuredEnds[kept - 1]) : QStringView();
    QString plain;
    plain.reserve(plainKept.size() + plainAdded);
    plain.append(plainKept);
    QString structured;
    structured.reserve(StructuredTranscriptEncoder::opening.size() + structuredKept.size() + structuredAdded +
                       StructuredTranscriptEncoder::closing.size());
    if (kept > 0)
        structured.append(structuredKept);
    else
        structured.append(StructuredTranscriptEncoder::opening);
    // The kept text is copied from position 0, so its ends still hold. With 3 of 5 results kept,
    // both lists shrink to 3 and the loop adds the ends for indexes 3 and 4.
    m_plainEnds.resize(kept);
    m_structuredEnds.resize(kept);
    bool encodable = true;
    for (qsizetype i = kept; i < sorted.size(); ++i) {
        if (i > 0 || !leading.isEmpty())
            plain.append(plainSeparator);
        plain.append(sorted[i].text);
        m_plainEnds.append(plain.size());
        const auto& object = objects[i - kept];
        encodable = encodable && object;
        // The leading text has no place in this form, so the index alone decides, unlike for the
        // plain one.
        if (i > 0)
            structured.append(StructuredTranscriptEncoder::separator);
        structured.append(object.value_or(QString()));
        // Taken before the closing is appended, so a later update can cut here and go on with
        // another object.
        m_structuredEnds.append(structured.size());
    }
    structured.append(StructuredTranscriptEncoder::closing);
    m_plain = std::move(plain);
    m_structured = sorted.isEmpty() ? QStringLiteral("[]") : std::move(structured);
    if (!encodable) {
        // As the encoder answers it; forgetting the results has the next update
        // write both forms afresh.
        m_structured = QStringLiteral("{}");
        m_results.clear();
    }
}

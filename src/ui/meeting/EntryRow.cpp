/*
 * Supplies the formats and the text of a transcript entry's row, leaving colours and wording to
 * TranscriptEntries and the building of formats to TranscriptEntryRow.
 */
#include "EntryRow.h"

#include "TranscriptEntryRow.h"

namespace EntryRow {

QTextCharFormat labelFormat(const TranscriptEntry& entry) {
    return TranscriptEntryRow::textFormat(10, QFont::DemiBold, TranscriptEntries::labelColor(entry.source));
}

QTextCharFormat bodyFormat(const TranscriptEntry& entry) {
    return TranscriptEntryRow::textFormat(13, QFont::Normal, TranscriptEntries::bodyColor(entry));
}

// Replaces one character by one, so positions in the row text hold in the result as well.
QString bodyText(const TranscriptEntry& entry) {
    QString text = TranscriptEntries::rowText(entry);
    for (QChar& character : text) {
        if (character == QLatin1Char('\n') || character == QLatin1Char('\r') ||
            character == QChar::ParagraphSeparator)
            character = QChar::LineSeparator;
    }
    return text;
}

} // namespace EntryRow

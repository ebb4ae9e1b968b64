/*
 * Builds the character formats of a row and writes an entry as two paragraphs. Wording and colours
 * come from TranscriptEntries; sizes and weights are decided here.
 */
#include "TranscriptEntryRow.h"

#include <QFont>
#include <QTextCursor>

namespace TranscriptEntryRow {

QTextCharFormat textFormat(int pixelSize, QFont::Weight weight, const QColor& color) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    QTextCharFormat format;
    // Only the properties set above enter the format, so the font family stays that of the
    // document.
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(color);
    return format;
}

QTextCharFormat labelFormat(const TranscriptEntry& entry) {
    return textFormat(11, QFont::DemiBold, TranscriptEntries::labelColor(entry.source));
}

QTextCharFormat bodyFormat(const TranscriptEntry& entry) {
    return textFormat(14, QFont::Normal, TranscriptEntries::bodyColor(entry));
}

void write(QTextCursor& cursor, const TranscriptEntry& entry) {
    const QTextCharFormat label = labelFormat(entry);
    const QTextCharFormat body = bodyFormat(entry);
    // insertText formats just the characters, so the paragraph itself is given the label's format
    // separately.
    cursor.setBlockCharFormat(label);
    cursor.insertText(TranscriptEntries::rowLabel(entry.source), label);
    // A fresh block format keeps the text line from inheriting paragraph settings of the label's
    // block.
    cursor.insertBlock(QTextBlockFormat(), body);
    cursor.insertText(TranscriptEntries::rowText(entry), body);
}

} // namespace TranscriptEntryRow

#pragma once

#include "TranscriptEntries.h"

#include <QFont>
#include <QTextCharFormat>

class QTextCursor;

// How one transcript entry reads in the meeting screen: its label ("You",
// "Speaker", "Audio") in 11 px semibold above its text in 14 px, each in the
// source's colour (eager text dimmed). Written into a text document, so rows
// of hours of transcript cost only their text.
namespace TranscriptEntryRow {
// Text at a pixel size and weight in one colour; the overlay's rows use it too.
QTextCharFormat textFormat(int pixelSize, QFont::Weight weight, const QColor& color);
QTextCharFormat labelFormat(const TranscriptEntry& entry);
QTextCharFormat bodyFormat(const TranscriptEntry& entry);
// Writes the row at the cursor: the label line, then the text line.
void write(QTextCursor& cursor, const TranscriptEntry& entry);
} // namespace TranscriptEntryRow

#pragma once

#include "TranscriptEntries.h"

#include <QTextCharFormat>

// How one transcript entry reads in the live transcript overlay: its label
// ("You", "Speaker", "Audio") in 10 px semibold above its text in 13 px, each
// in the source's colour (eager text dimmed).
namespace EntryRow {
QTextCharFormat labelFormat(const TranscriptEntry& entry);
QTextCharFormat bodyFormat(const TranscriptEntry& entry);
// The entry's text as one paragraph: line breaks inside a result's text
// become line separators, so every row keeps the same number of paragraphs.
QString bodyText(const TranscriptEntry& entry);
} // namespace EntryRow

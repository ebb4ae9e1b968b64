#pragma once

#include "MarkdownSpans.h"

struct LinesEdit;

// The spans of the lines an edit leaves, guessed from those before it, for the
// moment until the Markdown has been read again: text the edit kept keeps its
// spans, an element the edit falls inside grows or shrinks with it, and text
// the edit brought has none. Pure.
namespace EditedSpans {
// Takes `edit` into `spans`, one entry per line of the document before it.
void apply(QList<MarkdownLineSpans>& spans, const LinesEdit& edit);
} // namespace EditedSpans

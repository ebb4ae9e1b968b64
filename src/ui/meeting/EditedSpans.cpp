/*
 * Carries Markdown spans across one edit by moving, cutting or stretching them, without looking at
 * the text. An edit within one line maps the two ends of each span separately; otherwise a head is
 * kept from the old first line and a tail from the old last one. The list is then resized to the
 * new line count and both parts are put back.
 */
#include "EditedSpans.h"

#include "DocumentLines.h"

#include <algorithm>

namespace {

void append(MarkdownLineSpans& spans, int start, int end, MarkdownElement element) {
    if (end > start)
        spans.append(MarkdownSpan{start, end - start, element});
}

} // namespace

namespace EditedSpans {

void apply(QList<MarkdownLineSpans>& spans, const LinesEdit& edit) {
    const int oldLast = edit.firstLine + edit.oldCount - 1;
    if (edit.firstLine < 0 || edit.oldCount < 1 || oldLast >= spans.size())
        return;
    const int shift = edit.newEndColumn - edit.oldEndColumn;
    MarkdownLineSpans head;
    MarkdownLineSpans tail;
    if (edit.oldCount == 1 && edit.newCount == 1) {
        // Within one line: what lies on both sides of the edit keeps or moves
        // its spans, and an element around the edit takes it in.
        for (const auto& span : spans.at(edit.firstLine)) {
            const int end = span.start + span.length;
            // Typing 3 characters at column 7 sets the edit's columns to 7, 7 and 10, so a span
            // from 5 to 10 becomes 5 to 13. A span that starts or ends exactly at 7 does not take
            // in the typing.
            const int newStart = span.start < edit.startColumn      ? span.start
                                 : span.start >= edit.oldEndColumn ? span.start + shift
                                                                   : edit.newEndColumn;
            const int newEnd = end <= edit.startColumn ? end : end >= edit.oldEndColumn ? end + shift : edit.startColumn;
            append(head, newStart, newEnd, span.element);
        }
    } else {
        for (const auto& span : spans.at(edit.firstLine))
            append(head, span.start, std::min(span.start + span.length, edit.startColumn), span.element);
        // Splitting a line at column 4 gives a shift of -4: a span from 2 to 9 leaves 2 to 4 above
        // and 0 to 5 below.
        for (const auto& span : spans.at(oldLast))
            append(tail, std::max(span.start, edit.oldEndColumn) + shift, span.start + span.length + shift,
                   span.element);
    }
    if (edit.newCount > edit.oldCount)
        spans.insert(edit.firstLine, edit.newCount - edit.oldCount, MarkdownLineSpans());
    else if (edit.newCount < edit.oldCount)
        spans.remove(edit.firstLine, edit.oldCount - edit.newCount);
    for (int line = edit.firstLine; line < edit.firstLine + edit.newCount; ++line)
        spans[line].clear();
    // With a single new line both parts share one entry, so the head must be assigned before the
    // tail is added.
    spans[edit.firstLine] = head;
    spans[edit.firstLine + edit.newCount - 1] += tail;
}

} // namespace EditedSpans

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The Markdown elements the notes editor styles. Each has a style of the same
// name in the editor themes (see EditorTheme).
enum class MarkdownElement {
    heading1,
    heading2,
    heading3,
    heading4,
    heading5,
    heading6,
    emphasis,
    strong,
    code,
    codeBlock,
    blockQuote,
    listMarker,
    link,
    image,
    html,
    thematicBreak,
    // Markers and delimiters: "#", "**", "`", "```", ">", brackets and destinations.
    syntax,
};

// A styled run of one line, in UTF-16 positions of that line.
struct MarkdownSpan {
    int start = 0;
    int length = 0;
    MarkdownElement element = MarkdownElement::syntax;

    friend bool operator==(const MarkdownSpan&, const MarkdownSpan&) = default;
};

using MarkdownLineSpans = QList<MarkdownSpan>;

// Where the Markdown elements of a text lie, read from cmark's document tree
// (CommonMark with smart punctuation) and its source positions. The text is
// never changed: smart punctuation only shapes the tree.
//
// cmark reports inline positions that are off on some continuation lines (lazy
// block-quote lines, indented paragraph lines); an inline span whose
// delimiters are not found where cmark puts them is left out rather than
// painted in the wrong place. Pure; any thread.
namespace MarkdownSpans {
// One list of spans per line, outer elements before the elements inside them
// and each element's delimiters right after it.
QList<MarkdownLineSpans> parse(const QStringList& lines);
// The element's style name in a theme ("heading1", "emphasis", ...).
QString styleName(MarkdownElement element);
} // namespace MarkdownSpans

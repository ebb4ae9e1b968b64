#include "MarkdownHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {
// A line's spans, as the last reading of the document gave them.
class LineSpansData : public QTextBlockUserData {
public:
    explicit LineSpansData(MarkdownLineSpans spans) : spans(std::move(spans)) {}
    MarkdownLineSpans spans;
};

const MarkdownLineSpans& spansOf(const QTextBlock& block) {
    static const MarkdownLineSpans none;
    const auto* data = static_cast<const LineSpansData*>(block.userData());
    return data ? data->spans : none;
}
} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void MarkdownHighlighter::refresh(Repaint repaint) {
    QTextDocument* doc = document();
    if (!doc)
        return;
    QStringList lines;
    lines.reserve(doc->blockCount());
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    const QList<MarkdownLineSpans> spans = MarkdownSpans::parse(lines);
    int index = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && index < spans.size(); block = block.next(), ++index) {
        if (block.userData() && spansOf(block) == spans[index])
            continue;
        block.setUserData(new LineSpansData(spans[index]));
        if (repaint == Repaint::changedLines)
            rehighlightBlock(block);
    }
}

MarkdownLineSpans MarkdownHighlighter::spansOfLine(int blockNumber) const {
    return document() ? spansOf(document()->findBlockByNumber(blockNumber)) : MarkdownLineSpans();
}

void MarkdownHighlighter::highlightBlock(const QString& text) {
    const auto length = int(text.size());
    for (const auto& span : spansOf(currentBlock())) {
        const QTextCharFormat style = m_theme.format(span.element);
        if (style.properties().isEmpty())
            continue;
        // Spans kept from before an edit of this line may reach past its end
        // until the next reading.
        const int start = std::min(span.start, length);
        const int end = std::min(span.start + span.length, length);
        // Inner elements are merged over outer ones: emphasis in a heading keeps the heading's size.
        for (int position = start; position < end;) {
            const QTextCharFormat current = format(position);
            int runEnd = position + 1;
            while (runEnd < end && format(runEnd) == current)
                ++runEnd;
            QTextCharFormat merged = current;
            merged.merge(style);
            setFormat(position, runEnd - position, merged);
            position = runEnd;
        }
    }
}

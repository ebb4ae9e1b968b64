#pragma once

#include "EditorTheme.h"
#include "MarkdownSpans.h"

#include <QSyntaxHighlighter>

class QTextDocument;

// Paints a notes document's Markdown with a theme. The whole document is read
// by cmark (MarkdownSpans); each line keeps its spans with its block, so lines
// inserted or removed above it do not shift its look, and after a reading only
// the lines whose spans changed are painted again. Formats only: the text is
// never changed.
//
// Main thread only.
class MarkdownHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit MarkdownHighlighter(QTextDocument* document);

    // Takes the theme for the next painting; rehighlight() repaints every line with it.
    void setTheme(const EditorTheme& theme) { m_theme = theme; }
    // Reads the document now and, unless only the spans are wanted (a full
    // repaint follows), repaints the lines whose spans changed.
    enum class Repaint { changedLines, none };
    void refresh(Repaint repaint = Repaint::changedLines);
    // The spans the last reading gave the line (block) `blockNumber`.
    MarkdownLineSpans spansOfLine(int blockNumber) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    EditorTheme m_theme;
};

#pragma once

#include "EditorTheme.h"
#include "MarkdownSpans.h"

#include <QSyntaxHighlighter>

class DocumentLines;
class QTextDocument;
struct LinesEdit;
template <typename T>
class QFutureWatcher;

// Paints a notes document's Markdown with a theme. cmark (MarkdownSpans) reads
// the whole document off the main thread, one reading at a time, after every
// edit; a reading whose text has been edited since is dropped and the latest
// text is read instead. Until a reading has come, the lines an edit touched
// keep their spans, moved and stretched with the edit (EditedSpans); when it
// comes, only the lines whose spans changed are painted again. Formats only:
// the text is never changed.
//
// Main thread only.
class MarkdownHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit MarkdownHighlighter(QTextDocument* document);
    ~MarkdownHighlighter() override;

    // Takes the theme for the next painting; rehighlight() repaints every line with it.
    void setTheme(const EditorTheme& theme) { m_theme = theme; }
    // Reads the document now, on this thread, unless its spans are those of
    // its text already, and repaints the lines whose spans changed.
    void settle();
    // The spans of the current text are in force.
    bool isSettled() const;
    // The spans in force for the line (block) `blockNumber`.
    MarkdownLineSpans spansOfLine(int blockNumber) const;
    const DocumentLines& lines() const { return *m_lines; }

signals:
    // A reading off the main thread of the current text has been taken in;
    // `text` is that text, as QTextDocument::toPlainText() gives it.
    void textRead(const QString& text);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Reading {
        quint64 revision = 0;
        QList<MarkdownLineSpans> spans;
        QString text;
    };

    void edited(const LinesEdit& edit);
    void startReading();
    void readingDone();
    // Puts the spans of revision `revision` in force and repaints the lines they change.
    void takeSpans(quint64 revision, const QList<MarkdownLineSpans>& spans);

    EditorTheme m_theme;
    DocumentLines* m_lines;
    // One entry per line of the document.
    QList<MarkdownLineSpans> m_spans;
    // The revisions of the text the spans in force, and the last reading, were read from.
    quint64 m_spansRevision = 0;
    quint64 m_readRevision = 0;
    QFutureWatcher<Reading>* m_reading;
    bool m_readingScheduled = false;
    bool m_readingRunning = false;
};

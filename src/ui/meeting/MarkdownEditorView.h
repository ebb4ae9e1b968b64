#pragma once

#include <QPlainTextEdit>
#include <QTimer>

class EditorTheme;
class MarkdownHighlighter;

// The Markdown editor of the meeting screen: plain text, highlighted with a
// theme, 20 pixels between the text and every edge.
//
// Every change the user makes is reported at once through markdownTextChanged.
// A text set from outside (setMarkdownText) is taken into the display after
// the debounce interval, keeping the cursor where it was, and is not reported.
// The Markdown is read again after every change: at once for typing when the
// interval is 0, after the interval otherwise.
//
// Main thread only.
class MarkdownEditorView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MarkdownEditorView(QWidget* parent = nullptr);
    ~MarkdownEditorView() override;

    void setMarkdownText(const QString& text);
    void setDebounceInterval(double seconds);
    void setTheme(const EditorTheme& theme);
    MarkdownHighlighter& highlighter() const { return *m_highlighter; }

signals:
    void markdownTextChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyPendingText();
    void textEdited();
    // Reads the Markdown again, now when on screen, else once shown.
    void rehighlight();
    // Brings the spans and the theme in force to the lines; no edit.
    void repaintLines();

    MarkdownHighlighter* m_highlighter;
    // The text as last typed or taken in.
    QString m_shownText;
    int m_shownRevision = -1;
    QString m_pendingText;
    bool m_hasPendingText = false;
    bool m_applyingText = false;
    bool m_highlighting = false;
    bool m_spansStale = false;
    bool m_themePending = false;
    QString m_themePath;
    QTimer m_takeText;
    QTimer m_rehighlight;
};

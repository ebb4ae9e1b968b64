#pragma once

#include "platform/SingleShotTimer.h"

#include <QPlainTextEdit>

#include <chrono>

class EditorTheme;
class MarkdownHighlighter;

// The Markdown editor of the meeting screen: plain text, highlighted with a
// theme, 20 pixels between the text and every edge.
//
// A keystroke costs the edited lines, not the whole text: the changes the user
// makes are reported through markdownTextChanged when the text has been read
// after them, off the main thread, a moment later (MarkdownHighlighter), or at
// once by reportTypedText(). Until then the typing wins over a text set from
// outside. A text set from outside (setMarkdownText) is taken into the display
// after the debounce interval (on a timer of `timers`), keeping the cursor
// where it was, and is not reported.
//
// Main thread only.
class MarkdownEditorView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MarkdownEditorView(QWidget* parent = nullptr,
                                const SingleShotTimer::Factory& timers = SingleShotTimer::system());
    ~MarkdownEditorView() override;

    void setMarkdownText(const QString& text);
    void setDebounceInterval(double seconds);
    void setTheme(const EditorTheme& theme);
    // Reports now what the user typed and has not been reported yet.
    void reportTypedText();
    MarkdownHighlighter& highlighter() const { return *m_highlighter; }

signals:
    void markdownTextChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyPendingText();
    void typed();
    void report(const QString& text);
    // Brings the spans of the current text and the theme in force to the lines; no edit.
    void repaintLines();

    MarkdownHighlighter* m_highlighter;
    // The text as last reported or taken in.
    QString m_reportedText;
    bool m_typedSinceReport = false;
    QString m_pendingText;
    bool m_hasPendingText = false;
    bool m_applyingText = false;
    bool m_themePending = false;
    QString m_themePath;
    std::chrono::milliseconds m_debounceInterval{0};
    SingleShotTimer* m_takeText;
};

#include "MarkdownEditorView.h"

#include "DocumentLines.h"
#include "EditorTheme.h"
#include "MarkdownHighlighter.h"

#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

MarkdownEditorView::MarkdownEditorView(QWidget* parent, const SingleShotTimer::Factory& timers)
    : QPlainTextEdit(parent), m_highlighter(new MarkdownHighlighter(document())), m_takeText(timers(this)) {
    document()->setDocumentMargin(20);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    // The element around the editor draws its background.
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    connect(m_takeText, &SingleShotTimer::timeout, this, &MarkdownEditorView::applyPendingText);
    connect(&m_highlighter->lines(), &DocumentLines::edited, this, &MarkdownEditorView::typed);
    connect(m_highlighter, &MarkdownHighlighter::textRead, this, &MarkdownEditorView::report);
}

MarkdownEditorView::~MarkdownEditorView() = default;

void MarkdownEditorView::setMarkdownText(const QString& text) {
    // What the screen holds is older than typing it has not been told of.
    if (m_typedSinceReport || (!m_hasPendingText && text == m_reportedText))
        return;
    m_pendingText = text;
    m_hasPendingText = true;
    // An editor not on screen yet shows its text from the start.
    if (isVisible())
        m_takeText->start(m_debounceInterval);
    else
        applyPendingText();
}

void MarkdownEditorView::setDebounceInterval(double seconds) {
    const int milliseconds = std::isfinite(seconds) && seconds > 0 ? int(std::min(seconds, 3600.0) * 1000) : 0;
    m_debounceInterval = std::chrono::milliseconds(milliseconds);
}

void MarkdownEditorView::setTheme(const EditorTheme& theme) {
    QFont body = QFont();
    if (theme.bodySize() > 0)
        body.setPixelSize(qMax(1, qRound(theme.bodySize())));
    document()->setDefaultFont(body);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, theme.textColor().isValid() ? theme.textColor()
                                                                : QPalette().color(QPalette::Text));
    colors.setColor(QPalette::Highlight, theme.selectionColor().isValid() ? theme.selectionColor()
                                                                          : QPalette().color(QPalette::Highlight));
    colors.setColor(QPalette::HighlightedText, colors.color(QPalette::Text));
    setPalette(colors);
    // Theme files never change: the same file is the same look.
    if (!theme.isPlain() && !m_themePending && theme.path() == m_themePath)
        return;
    m_themePath = theme.path();
    m_highlighter->setTheme(theme);
    m_themePending = true;
    if (isVisible())
        repaintLines();
}

void MarkdownEditorView::reportTypedText() {
    if (m_typedSinceReport)
        report(DocumentLines::plainText(m_highlighter->lines().lines()));
}

void MarkdownEditorView::applyPendingText() {
    if (!m_hasPendingText)
        return;
    m_hasPendingText = false;
    if (m_pendingText == m_reportedText)
        return;
    const int position = textCursor().position();
    const int anchor = textCursor().anchor();
    const int scroll = verticalScrollBar()->value();
    m_applyingText = true;
    // Replaced through a cursor, so the user's undo history stays.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.insertText(m_pendingText);
    m_applyingText = false;
    m_reportedText = m_pendingText;
    QTextCursor restored(document());
    const int end = int(m_pendingText.size());
    restored.setPosition(std::min(anchor, end));
    restored.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    setTextCursor(restored);
    verticalScrollBar()->setValue(scroll);
    // A whole new text is shown with its colours at once; off screen, it is read meanwhile.
    if (isVisible())
        repaintLines();
}

void MarkdownEditorView::repaintLines() {
    m_highlighter->settle();
    if (m_themePending)
        m_highlighter->rehighlight();
    m_themePending = false;
}

void MarkdownEditorView::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    // An editor off screen is painted when it is shown, not on every change.
    repaintLines();
}

void MarkdownEditorView::typed() {
    if (m_applyingText)
        return;
    m_typedSinceReport = true;
    // Typing wins over a text from outside that has not been taken in yet.
    m_hasPendingText = false;
    m_takeText->stop();
}

void MarkdownEditorView::report(const QString& text) {
    if (!m_typedSinceReport)
        return;
    m_typedSinceReport = false;
    if (text == m_reportedText)
        return;
    m_reportedText = text;
    emit markdownTextChanged(m_reportedText);
}

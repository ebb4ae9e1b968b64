#include "MarkdownEditorView.h"

#include "EditorTheme.h"
#include "MarkdownHighlighter.h"

#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

MarkdownEditorView::MarkdownEditorView(QWidget* parent)
    : QPlainTextEdit(parent), m_highlighter(new MarkdownHighlighter(document())) {
    document()->setDocumentMargin(20);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    // The element around the editor draws its background.
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    m_takeText.setSingleShot(true);
    m_takeText.setInterval(0);
    connect(&m_takeText, &QTimer::timeout, this, &MarkdownEditorView::applyPendingText);
    m_rehighlight.setSingleShot(true);
    m_rehighlight.setInterval(0);
    connect(&m_rehighlight, &QTimer::timeout, this, &MarkdownEditorView::rehighlight);
    connect(document(), &QTextDocument::contentsChanged, this, &MarkdownEditorView::textEdited);
}

MarkdownEditorView::~MarkdownEditorView() = default;

void MarkdownEditorView::setMarkdownText(const QString& text) {
    if (!m_hasPendingText && text == m_shownText)
        return;
    m_pendingText = text;
    m_hasPendingText = true;
    // An editor not on screen yet shows its text from the start.
    if (isVisible())
        m_takeText.start();
    else
        applyPendingText();
}

void MarkdownEditorView::setDebounceInterval(double seconds) {
    const int milliseconds = std::isfinite(seconds) && seconds > 0 ? int(std::min(seconds, 3600.0) * 1000) : 0;
    m_takeText.setInterval(milliseconds);
    m_rehighlight.setInterval(milliseconds);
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

void MarkdownEditorView::applyPendingText() {
    if (!m_hasPendingText)
        return;
    m_hasPendingText = false;
    if (m_pendingText == m_shownText)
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
    m_shownText = m_pendingText;
    m_shownRevision = document()->revision();
    QTextCursor restored(document());
    const int end = int(m_pendingText.size());
    restored.setPosition(std::min(anchor, end));
    restored.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    setTextCursor(restored);
    verticalScrollBar()->setValue(scroll);
    rehighlight();
}

void MarkdownEditorView::rehighlight() {
    m_spansStale = true;
    if (isVisible())
        repaintLines();
}

void MarkdownEditorView::repaintLines() {
    m_highlighting = true;
    if (m_themePending) {
        if (m_spansStale)
            m_highlighter->refresh(MarkdownHighlighter::Repaint::none);
        m_highlighter->rehighlight();
    } else if (m_spansStale) {
        m_highlighter->refresh();
    }
    m_themePending = false;
    m_spansStale = false;
    m_highlighting = false;
}

void MarkdownEditorView::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    // An editor off screen is painted when it is shown, not on every change.
    repaintLines();
}

void MarkdownEditorView::textEdited() {
    if (m_applyingText || m_highlighting)
        return;
    // Repainted lines and font changes report a change of contents too; only a
    // new text counts. The revision tells cheaply, without reading 50 KB.
    if (document()->revision() == m_shownRevision)
        return;
    m_shownRevision = document()->revision();
    QString text = toPlainText();
    if (text == m_shownText)
        return;
    m_shownText = std::move(text);
    // Typing wins over a text from outside that has not been taken in yet.
    m_hasPendingText = false;
    m_takeText.stop();
    if (m_rehighlight.interval() == 0)
        rehighlight();
    else
        m_rehighlight.start();
    emit markdownTextChanged(m_shownText);
}

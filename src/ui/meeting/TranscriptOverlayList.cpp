#include "TranscriptOverlayList.h"

#include "EntryRow.h"
#include "TranscriptEntryRow.h"
#include "ui/components/Color.h"

#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QVariantAnimation>

#include <cmath>

namespace {
// Each row is its label and its text, and, from the second row on, the gap
// above it: row r has the label at paragraph 3r and the text at 3r + 1. The
// document ends with one empty paragraph after the last row.
constexpr int paragraphsPerRow = 3;
// How far down the shown rows the new first row is looked for: at the
// session's cap only the oldest few results leave at a time.
constexpr int mostRowsLeaving = 32;

// The empty paragraph between two rows: a gap rather than a line.
QTextCharFormat overlayRowGapFormat() {
    return TranscriptEntryRow::textFormat(10, QFont::Normal, Qt::transparent);
}

// The empty paragraph that ends the document: no more than a hair below the last row.
QTextCharFormat endFormat() {
    return TranscriptEntryRow::textFormat(1, QFont::Normal, Qt::transparent);
}
} // namespace

TranscriptOverlayList::TranscriptOverlayList(QWidget* parent)
    : QPlainTextEdit(parent), m_scroll(new QVariantAnimation(this)) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    // 10 above and below the rows, 12 beside them: around the view rather than in
    // the document, whose margin the end of the scroll range would count twice.
    document()->setDocumentMargin(0);
    setViewportMargins(12, 10, 12, 10);

    m_scroll->setDuration(250);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    m_scroll->setStartValue(0.0);
    m_scroll->setEndValue(1.0);
    QScrollBar* bar = verticalScrollBar();
    // Aimed at the end as it is at each step, so rows arriving meanwhile are reached too.
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this, bar](const QVariant& progress) {
        bar->setValue(m_scrollStart +
                      int(std::lround((bar->maximum() - m_scrollStart) * progress.toDouble())));
    });
    connect(m_scroll, &QVariantAnimation::finished, this, [this, bar] {
        bar->setValue(bar->maximum());
        emit positionChanged();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        if (!isScrollAnimating())
            emit positionChanged();
    });
    // The user's own scrolling takes over from an animated one.
    connect(bar, &QScrollBar::actionTriggered, m_scroll, &QVariantAnimation::stop);
    restyle();
}

void TranscriptOverlayList::showEntries(const QList<TranscriptEntry>& entries, bool keepAtEnd) {
    if (entries == m_entries)
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool stayAtEnd = keepAtEnd && isAtEnd();
    // The row at the top of the view, followed through the edits below.
    const QTextBlock top = firstVisibleBlock();
    QTextCursor anchor(document());
    anchor.setPosition(top.isValid() ? top.position() : 0);
    const int linesIntoTop = top.isValid() ? bar->value() - top.firstLineNumber() : 0;

    // Each edit tells the layout on its own: one edit over both ends of the list
    // would have it lay out every row again.
    QTextCursor cursor(document());
    const int leaving = rowsLeavingAtTop(entries);
    removeRows(cursor, 0, leaving);
    const int stayed = int(m_entries.size()) - leaving;
    const int common = std::min(stayed, int(entries.size()));
    for (int row = 0; row < common; ++row) {
        if (m_entries[leaving + row] != entries[row])
            writeRow(cursor, row, entries[row]);
    }
    removeRows(cursor, common, stayed);
    for (qsizetype row = common; row < entries.size(); ++row)
        appendRow(cursor, entries[row]);
    m_entries = entries;

    if (stayAtEnd)
        bar->setValue(bar->maximum());
    else
        bar->setValue(anchor.block().firstLineNumber() + linesIntoTop);
}

int TranscriptOverlayList::rowsLeavingAtTop(const QList<TranscriptEntry>& entries) const {
    if (m_entries.isEmpty() || entries.isEmpty() || m_entries.first() == entries.first())
        return 0;
    const int searched = std::min(int(m_entries.size()), mostRowsLeaving);
    for (int row = 0; row < searched; ++row) {
        // The first row that stays is the new first row, or lost its oldest texts to it.
        if (m_entries[row] == entries[0] ||
            (entries.size() > 1 && row + 1 < m_entries.size() && m_entries[row + 1] == entries[1]))
            return row;
    }
    return 0;
}

void TranscriptOverlayList::replaceParagraphText(QTextCursor& cursor, int paragraph, const QString& text,
                                                 const QTextCharFormat& format) {
    const QTextBlock block = document()->findBlockByNumber(paragraph);
    cursor.setPosition(block.position());
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
}

void TranscriptOverlayList::writeRow(QTextCursor& cursor, int row, const TranscriptEntry& entry) {
    cursor.beginEditBlock();
    replaceParagraphText(cursor, row * paragraphsPerRow, TranscriptEntries::rowLabel(entry.source),
                         EntryRow::labelFormat(entry));
    replaceParagraphText(cursor, row * paragraphsPerRow + 1, EntryRow::bodyText(entry),
                         EntryRow::bodyFormat(entry));
    cursor.endEditBlock();
}

void TranscriptOverlayList::appendRow(QTextCursor& cursor, const TranscriptEntry& entry) {
    const QTextCharFormat label = EntryRow::labelFormat(entry);
    const QTextCharFormat body = EntryRow::bodyFormat(entry);
    // The end paragraph becomes the new row's label, or the gap above it.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (document()->isEmpty()) {
        cursor.setBlockCharFormat(label);
    } else {
        cursor.setBlockCharFormat(overlayRowGapFormat());
        cursor.insertBlock(QTextBlockFormat(), label);
    }
    cursor.insertText(TranscriptEntries::rowLabel(entry.source), label);
    cursor.insertBlock(QTextBlockFormat(), body);
    cursor.insertText(EntryRow::bodyText(entry), body);
    cursor.insertBlock(QTextBlockFormat(), endFormat());
    cursor.endEditBlock();
}

void TranscriptOverlayList::removeRows(QTextCursor& cursor, int from, int to) {
    if (from >= to)
        return;
    const int shown = document()->isEmpty() ? 0 : document()->blockCount() / paragraphsPerRow;
    const auto start = [this](int paragraph) { return document()->findBlockByNumber(paragraph).position(); };
    // Rows after the first begin with the gap above them; the first has none, so
    // the row that becomes first loses its gap.
    if (from == 0 && to == shown) {
        cursor.select(QTextCursor::Document);
    } else if (from == 0) {
        cursor.setPosition(0);
        cursor.setPosition(start(to * paragraphsPerRow), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(start(from * paragraphsPerRow - 1));
        cursor.setPosition(start(to * paragraphsPerRow - 1), QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    // What is left of the removed rows' first paragraph kept its look; at the end it is the end paragraph.
    if (cursor.atEnd())
        cursor.setBlockCharFormat(endFormat());
}

void TranscriptOverlayList::restyle() {
    QPalette colors = palette();
    colors.setColor(QPalette::Text, Color::primaryText());
    setPalette(colors);
    const QList<TranscriptEntry> entries = std::exchange(m_entries, {});
    document()->clear();
    QTextCursor cursor(document());
    cursor.setBlockCharFormat(endFormat());
    cursor.beginEditBlock();
    for (const auto& entry : entries)
        appendRow(cursor, entry);
    cursor.endEditBlock();
    m_entries = entries;
}

int TranscriptOverlayList::contentBottom(int limit) const {
    qreal bottom = contentOffset().y();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        bottom += blockBoundingRect(block).height();
        if (bottom >= limit)
            return limit;
    }
    return std::min(limit, int(std::ceil(bottom + document()->documentMargin())));
}

bool TranscriptOverlayList::isAtEnd() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

bool TranscriptOverlayList::isScrollAnimating() const {
    return m_scroll->state() == QAbstractAnimation::Running;
}

void TranscriptOverlayList::scrollToBottom(bool animated) {
    QScrollBar* bar = verticalScrollBar();
    if (!animated) {
        m_scroll->stop();
        bar->setValue(bar->maximum());
        return;
    }
    if (isScrollAnimating())
        return;
    m_scrollStart = bar->value();
    m_scroll->start();
}

void TranscriptOverlayList::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    if (!event->spontaneous())
        emit shown();
}

/*
 * Shows either speaker entries or one plain text in a read-only document. The two show methods
 * store the content, with a flag for which kind it is, and leave the writing to restyle(), which
 * rebuilds the whole document from what is stored. Identical content is skipped early, which keeps
 * the reader's place.
 */
#include "TranscriptTextView.h"

#include "TranscriptEntryRow.h"
#include "ui/components/Color.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>

namespace {
// The empty line between two rows, drawn small: a gap rather than a line.
QTextCharFormat transcriptRowGapFormat() {
    QFont font;
    font.setPixelSize(9);
    QTextCharFormat format;
    // Passes on only the pixel size set above; the family and the rest still come from the
    // document's font.
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    return format;
}
} // namespace

TranscriptTextView::TranscriptTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Has to follow setReadOnly(), which leaves only selection by mouse.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    document()->setDocumentMargin(16);
    QFont body = font();
    body.setPixelSize(14);
    document()->setDefaultFont(body);
}

void TranscriptTextView::showEntries(const QList<TranscriptEntry>& entries) {
    if (m_showsEntries && entries == m_entries)
        return;
    m_showsEntries = true;
    m_entries = entries;
    m_plainText.clear();
    restyle();
}

void TranscriptTextView::showPlainText(const QString& text) {
    if (!m_showsEntries && text == m_plainText && !document()->isEmpty())
        return;
    m_showsEntries = false;
    m_entries.clear();
    m_plainText = text;
    restyle();
}

void TranscriptTextView::restyle() {
    QPalette colors = palette();
    colors.setColor(QPalette::Text, Color::primaryText());
    setPalette(colors);
    if (!m_showsEntries) {
        setPlainText(m_plainText);
        return;
    }
    clear();
    QTextCursor cursor(document());
    // Groups the insertions, so the document reports one change rather than one for each row.
    cursor.beginEditBlock();
    const QTextCharFormat gap = transcriptRowGapFormat();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i > 0) {
            // The first block stays empty as the gap; the second is where the next row begins.
            cursor.insertBlock(QTextBlockFormat(), gap);
            cursor.insertBlock(QTextBlockFormat(), gap);
        }
        TranscriptEntryRow::write(cursor, m_entries[i]);
    }
    cursor.endEditBlock();
    // Rebuilding loses the old position, so the view starts from the top.
    moveCursor(QTextCursor::Start);
}

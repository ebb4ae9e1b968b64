/*
 * Mirrors a QTextDocument as a list of line texts and reports each text edit as a range of lines
 * and columns. The constructor reads the blocks once and then follows contentsChange. From there
 * documentChanged turns the reported characters into blocks, works out the old range from the list
 * as it stood before the edit, patches the list and only then emits edited. Counts that do not fit
 * the list lead back to a full reading.
 */
#include "DocumentLines.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

DocumentLines::DocumentLines(QTextDocument* document, QObject* parent) : QObject(parent), m_document(document) {
    readAll();
    connect(document, &QTextDocument::contentsChange, this, &DocumentLines::documentChanged);
}

void DocumentLines::readAll() {
    m_lines.clear();
    m_lines.reserve(m_document->blockCount());
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        m_lines.append(block.text());
    m_documentRevision = m_document->revision();
}

void DocumentLines::documentChanged(int position, int removed, int added) {
    // New formats report a change of contents too, without a new revision.
    if (m_document->revision() == m_documentRevision)
        return;
    m_documentRevision = m_document->revision();
    ++m_revision;
    const int oldSize = int(m_lines.size());
    // The reported length may reach past the end (the last line's separator).
    const auto blockAt = [this](int at) {
        const QTextBlock block = m_document->findBlock(at);
        return block.isValid() ? block : m_document->lastBlock();
    };
    const QTextBlock first = blockAt(position);
    const QTextBlock last = blockAt(position + added);
    LinesEdit edit;
    edit.firstLine = first.blockNumber();
    edit.newCount = last.blockNumber() - edit.firstLine + 1;
    // Lines outside the edit are as many before as after, so the two counts differ by as much as
    // the totals do. Enter pressed inside a line of a 10-line document gives 2 new lines and 11
    // blocks: 2 + 10 - 11 = 1 old line.
    edit.oldCount = edit.newCount + oldSize - m_document->blockCount();
    if (edit.oldCount < 1 || edit.firstLine + edit.oldCount > oldSize) {
        readAll();
        emit edited(LinesEdit{0, oldSize, int(m_lines.size()), 0, 0, 0});
        return;
    }
    edit.startColumn = position - first.position();
    int oldLastStart = first.position();
    // Needs the old texts, so it must run before m_lines is patched; the 1 added for each line is
    // its separator.
    for (int i = 0; i + 1 < edit.oldCount; ++i)
        oldLastStart += int(m_lines.at(edit.firstLine + i).size()) + 1;
    const int oldLastLength = int(m_lines.at(edit.firstLine + edit.oldCount - 1).size());
    edit.oldEndColumn = std::clamp(position + removed - oldLastStart, 0, oldLastLength);
    // A block's length counts its separator, so its last column is one less.
    edit.newEndColumn = std::clamp(position + added - last.position(), 0, last.length() - 1);

    if (edit.newCount > edit.oldCount)
        m_lines.insert(edit.firstLine, edit.newCount - edit.oldCount, QString());
    else if (edit.newCount < edit.oldCount)
        m_lines.remove(edit.firstLine, edit.oldCount - edit.newCount);
    int line = edit.firstLine;
    for (QTextBlock block = first;; block = block.next()) {
        m_lines[line++] = block.text();
        if (block == last)
            break;
    }
    emit edited(edit);
}

QString DocumentLines::plainText(const QStringList& lines) {
    QString text = lines.join(QLatin1Char('\n'));
    // Characters are replaced one for one, so the text keeps its length.
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0xfdd0: // a frame's start and end
        case 0xfdd1:
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

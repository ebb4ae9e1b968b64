/*
 * Turns the byte positions cmark reports into UTF-16 spans of the editor's lines. The constructor
 * cleans and encodes each line once and makes an empty span list for it; document() joins those
 * same bytes for the parser, so node positions fit them. startOf() and endOf() read a node's place
 * back as 0-based positions, and add() cuts a range at line ends and maps each piece through
 * Line::toUtf16().
 */
#include "MarkdownSource.h"

#include <cmark.h>

#include <algorithm>

namespace {

// One unit replaces one unit, so the text keeps its length and positions in it still fit the
// editor's line.
QString sanitized(const QString& text) {
    QString clean = text;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean[i];
        if (c.isHighSurrogate() && i + 1 < clean.size() && clean[i + 1].isLowSurrogate())
            ++i;
        else if (c.isNull() || c.isSurrogate())
            clean[i] = QChar(QChar::ReplacementCharacter);
    }
    return clean;
}

} // namespace

MarkdownSource::Line::Line(const QString& text) : m_bytes(text.toUtf8()) {
    // A non-ASCII character takes more UTF-8 bytes than UTF-16 units, so equal sizes mean ASCII
    // and no table is needed.
    if (m_bytes.size() == text.size())
        return;
    m_utf16.reserve(size_t(m_bytes.size()) + 1);
    for (int i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char16_t unit = text[i].unicode();
        const int byteCount = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        // Each byte of a character maps to its first unit: "aé" gives 0, 1, 1, and the entry added
        // after the loop gives 2 for the line's end.
        m_utf16.insert(m_utf16.end(), size_t(byteCount), i);
        i += pair ? 2 : 1;
    }
    m_utf16.push_back(int(text.size()));
}

int MarkdownSource::Line::toUtf16(int byte) const {
    byte = std::clamp(byte, 0, length());
    return m_utf16.empty() ? byte : m_utf16[size_t(byte)];
}

MarkdownSource::MarkdownSource(const QStringList& lines) {
    m_lines.reserve(size_t(lines.size()));
    for (const auto& line : lines)
        m_lines.emplace_back(sanitized(line));
    m_spans.resize(lines.size());
}

QByteArray MarkdownSource::document() const {
    QByteArray source;
    for (const auto& line : m_lines) {
        source += line.bytes();
        source += '\n';
    }
    return source;
}

MarkdownSource::Position MarkdownSource::startOf(cmark_node* node) const {
    return {cmark_node_get_start_line(node) - 1, cmark_node_get_start_column(node) - 1};
}

// cmark gives column 0 for a block that ends with the line before.
MarkdownSource::Position MarkdownSource::endOf(cmark_node* node) const {
    const int endLine = cmark_node_get_end_line(node) - 1;
    const int endColumn = cmark_node_get_end_column(node);
    if (endColumn > 0 || endLine <= 0)
        return {endLine, endColumn};
    return {endLine - 1, endLine - 1 < lineCount() ? line(endLine - 1).length() : 0};
}

void MarkdownSource::add(Position from, Position to, MarkdownElement element) {
    if (!isValid(from) || !from.isBefore(to))
        return;
    const int last = std::min(to.line, lineCount() - 1);
    for (int l = from.line; l <= last; ++l) {
        const auto& source = line(l);
        const int start = l == from.line ? from.byte : 0;
        const int end = l == to.line ? std::min(to.byte, source.length()) : source.length();
        const int first = source.toUtf16(start);
        const int length = source.toUtf16(end) - first;
        if (length > 0)
            m_spans[l].append(MarkdownSpan{first, length, element});
    }
}

void MarkdownSource::addLines(int firstLine, int lastLine, MarkdownElement element) {
    add({firstLine, 0}, {lastLine, isValid({lastLine, 0}) ? line(lastLine).length() : 0}, element);
}

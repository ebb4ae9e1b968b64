#pragma once

#include "MarkdownSpans.h"

#include <QByteArray>

#include <vector>

struct cmark_node;

// The notes' lines as cmark reads them, and the spans found in them so far.
// cmark counts in UTF-8 bytes of the text it was given; the editor in UTF-16
// units of its own text. This keeps each line's bytes (NUL and lone surrogates
// made U+FFFD, as cmark and UTF-8 would make them, so that each byte maps back
// to one place) and turns every span added in bytes into the line's UTF-16
// positions. Reading outside a line gives a line end ('\n'), below the last
// line '\0'; what is added outside the text is not kept.
class MarkdownSource {
public:
    // A place in the source: 0-based line and 0-based UTF-8 byte of that line.
    struct Position {
        int line = 0;
        int byte = 0;

        Position advanced(int bytes) const { return {line, byte + bytes}; }
        bool isBefore(Position other) const {
            return line < other.line || (line == other.line && byte < other.byte);
        }
    };

    // One line's UTF-8 bytes and where each byte lies in the line's UTF-16 text.
    class Line {
    public:
        // `text` holds no lone surrogates, so every character maps to whole bytes.
        explicit Line(const QString& text);

        const QByteArray& bytes() const { return m_bytes; }
        int length() const { return int(m_bytes.size()); }
        char at(int byte) const { return byte >= 0 && byte < length() ? m_bytes[byte] : '\n'; }
        int toUtf16(int byte) const;

    private:
        QByteArray m_bytes;
        std::vector<int> m_utf16; // empty while the line is ASCII and positions are equal
    };

    explicit MarkdownSource(const QStringList& lines);

    // The whole text for cmark, each line ended by a line feed.
    QByteArray document() const;

    int lineCount() const { return int(m_lines.size()); }
    const Line& line(int index) const { return m_lines[size_t(index)]; }
    char at(Position p) const { return p.line >= 0 && p.line < lineCount() ? line(p.line).at(p.byte) : '\0'; }
    bool isValid(Position p) const { return p.line >= 0 && p.line < lineCount() && p.byte >= 0; }

    // Where cmark puts the node's first byte, and one past its last.
    Position startOf(cmark_node* node) const;
    Position endOf(cmark_node* node) const;

    // Every byte from `from` up to `to` (exclusive), across lines.
    void add(Position from, Position to, MarkdownElement element);
    // The lines from `firstLine` to `lastLine`, whole.
    void addLines(int firstLine, int lastLine, MarkdownElement element);

    // One list per line, in the order the spans were added.
    const QList<MarkdownLineSpans>& spans() const { return m_spans; }

private:
    std::vector<Line> m_lines;
    QList<MarkdownLineSpans> m_spans;
};

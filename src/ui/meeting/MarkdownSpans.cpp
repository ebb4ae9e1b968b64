#include "MarkdownSpans.h"

#include <cmark.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A place in the source: 0-based line and 0-based UTF-8 byte of that line.
struct Position {
    int line = 0;
    int byte = 0;
};

bool before(Position a, Position b) {
    return a.line < b.line || (a.line == b.line && a.byte < b.byte);
}

// One line's UTF-8 bytes and where each byte lies in the line's UTF-16 text.
struct SourceLine {
    QByteArray bytes;
    std::vector<int> utf16; // empty while the line is ASCII and positions are equal

    // `text` holds no lone surrogates, so every character maps to whole bytes.
    explicit SourceLine(const QString& text) : bytes(text.toUtf8()) {
        if (bytes.size() == text.size())
            return;
        utf16.reserve(size_t(bytes.size()) + 1);
        for (int i = 0; i < text.size();) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            const char16_t unit = text[i].unicode();
            const int byteCount = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
            utf16.insert(utf16.end(), size_t(byteCount), i);
            i += pair ? 2 : 1;
        }
        utf16.push_back(int(text.size()));
    }

    int length() const { return int(bytes.size()); }

    int toUtf16(int byte) const {
        byte = std::clamp(byte, 0, length());
        return utf16.empty() ? byte : utf16[size_t(byte)];
    }

    char at(int byte) const { return byte >= 0 && byte < length() ? bytes[byte] : '\n'; }
};

// NUL and lone surrogates become U+FFFD, as cmark and UTF-8 would make them, so
// that byte positions map back one to one.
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

struct DocumentDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IteratorDeleter {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

MarkdownElement headingElement(int level) {
    static const MarkdownElement levels[] = {MarkdownElement::heading1, MarkdownElement::heading2,
                                             MarkdownElement::heading3, MarkdownElement::heading4,
                                             MarkdownElement::heading5, MarkdownElement::heading6};
    return levels[std::clamp(level, 1, 6) - 1];
}

class SpanCollector {
public:
    explicit SpanCollector(const QStringList& lines) {
        m_lines.reserve(size_t(lines.size()));
        for (const auto& line : lines)
            m_lines.emplace_back(sanitized(line));
        m_spans.resize(lines.size());
    }

    QList<MarkdownLineSpans> run() {
        QByteArray source;
        for (const auto& line : m_lines) {
            source += line.bytes;
            source += '\n';
        }
        std::unique_ptr<cmark_node, DocumentDeleter> document(
            cmark_parse_document(source.constData(), size_t(source.size()), CMARK_OPT_SMART));
        std::unique_ptr<cmark_iter, IteratorDeleter> iter(cmark_iter_new(document.get()));
        cmark_event_type event;
        while ((event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE) {
            if (event == CMARK_EVENT_ENTER)
                enter(cmark_iter_get_node(iter.get()));
        }
        return m_spans;
    }

private:
    int lineCount() const { return int(m_lines.size()); }
    const SourceLine& line(int index) const { return m_lines[size_t(index)]; }
    char at(Position p) const { return p.line >= 0 && p.line < lineCount() ? line(p.line).at(p.byte) : '\0'; }

    Position startOf(cmark_node* node) const {
        return {cmark_node_get_start_line(node) - 1, cmark_node_get_start_column(node) - 1};
    }
    // One past the node's last byte. cmark gives column 0 for a block that
    // ends with the line before.
    Position endOf(cmark_node* node) const {
        const int endLine = cmark_node_get_end_line(node) - 1;
        const int endColumn = cmark_node_get_end_column(node);
        if (endColumn > 0 || endLine <= 0)
            return {endLine, endColumn};
        return {endLine - 1, endLine - 1 < lineCount() ? line(endLine - 1).length() : 0};
    }
    bool valid(Position p) const { return p.line >= 0 && p.line < lineCount() && p.byte >= 0; }

    Position advanced(Position p, int bytes) const { return {p.line, p.byte + bytes}; }

    // Every byte from `from` up to `to` (exclusive), across lines.
    void add(Position from, Position to, MarkdownElement element) {
        if (!valid(from) || !before(from, to))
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
    void addLines(int firstLine, int lastLine, MarkdownElement element) {
        add({firstLine, 0}, {lastLine, valid({lastLine, 0}) ? line(lastLine).length() : 0}, element);
    }

    void enter(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_HEADING:
            return heading(node);
        case CMARK_NODE_CODE_BLOCK:
            return codeBlock(node);
        case CMARK_NODE_BLOCK_QUOTE:
            return blockQuote(node);
        case CMARK_NODE_ITEM:
            return listMarker(node);
        case CMARK_NODE_THEMATIC_BREAK:
            return add(startOf(node), endOf(node), MarkdownElement::thematicBreak);
        case CMARK_NODE_HTML_BLOCK:
            return addLines(startOf(node).line, endOf(node).line, MarkdownElement::html);
        case CMARK_NODE_EMPH:
            return delimited(node, 1, MarkdownElement::emphasis);
        case CMARK_NODE_STRONG:
            return delimited(node, 2, MarkdownElement::strong);
        case CMARK_NODE_CODE:
            return codeSpan(node);
        case CMARK_NODE_LINK:
            return link(node, MarkdownElement::link);
        case CMARK_NODE_IMAGE:
            return link(node, MarkdownElement::image);
        case CMARK_NODE_HTML_INLINE:
            if (at(startOf(node)) == '<')
                add(startOf(node), endOf(node), MarkdownElement::html);
            return;
        default:
            return;
        }
    }

    void heading(cmark_node* node) {
        const MarkdownElement element = headingElement(cmark_node_get_heading_level(node));
        const Position start = startOf(node);
        if (!valid(start))
            return;
        if (at(start) == '#')
            return atxHeading(start, element);
        // A setext heading: its text lines, then the underline of "=" or "-".
        const int last = std::min(endOf(node).line, lineCount() - 1);
        for (int l = start.line + 1; l <= last; ++l) {
            if (isUnderline(line(l))) {
                addLines(start.line, l, element);
                addLines(l, l, MarkdownElement::syntax);
                return;
            }
        }
        addLines(start.line, last, element);
    }

    void atxHeading(Position start, MarkdownElement element) {
        const auto& source = line(start.line);
        add(start, {start.line, source.length()}, element);
        int hashes = 0;
        while (source.at(start.byte + hashes) == '#')
            ++hashes;
        add(start, advanced(start, hashes), MarkdownElement::syntax);
        // An optional closing sequence: "#"s after a blank, then only blanks.
        int end = source.length();
        while (end > start.byte + hashes && isSpace(source.at(end - 1)))
            --end;
        int closing = end;
        while (closing > start.byte + hashes && source.at(closing - 1) == '#')
            --closing;
        if (closing < end && closing > start.byte + hashes && isSpace(source.at(closing - 1)))
            add({start.line, closing}, {start.line, end}, MarkdownElement::syntax);
    }

    static bool isUnderline(const SourceLine& source) {
        int i = 0;
        while (i < 3 && source.at(i) == ' ')
            ++i;
        const char mark = source.at(i);
        if (mark != '=' && mark != '-')
            return false;
        while (source.at(i) == mark)
            ++i;
        while (isSpace(source.at(i)))
            ++i;
        return i == source.length();
    }

    static int fenceLength(const SourceLine& source, char* fenceChar) {
        int i = 0;
        while (i < 3 && source.at(i) == ' ')
            ++i;
        const char mark = source.at(i);
        if (mark != '`' && mark != '~')
            return 0;
        int run = 0;
        while (source.at(i + run) == mark)
            ++run;
        if (run < 3)
            return 0;
        *fenceChar = mark;
        return run;
    }

    void codeBlock(cmark_node* node) {
        const int first = startOf(node).line;
        const int last = std::min(endOf(node).line, lineCount() - 1);
        if (first < 0 || first >= lineCount())
            return;
        addLines(first, last, MarkdownElement::codeBlock);
        char opening = 0;
        const int openingLength = fenceLength(line(first), &opening);
        if (openingLength == 0)
            return;
        addLines(first, first, MarkdownElement::syntax);
        char closing = 0;
        const auto& lastLine = line(last);
        if (last > first && fenceLength(lastLine, &closing) >= openingLength && closing == opening &&
            lastLine.bytes.trimmed().count(closing) == lastLine.bytes.trimmed().size())
            addLines(last, last, MarkdownElement::syntax);
    }

    void blockQuote(cmark_node* node) {
        const Position start = startOf(node);
        const Position end = endOf(node);
        add(start, end, MarkdownElement::blockQuote);
        // The ">" of each line, where the quote's first line has it; lazy lines have none.
        for (int l = start.line; l <= std::min(end.line, lineCount() - 1) && l >= 0; ++l) {
            int i = start.byte;
            for (int spaces = 0; spaces < 3 && line(l).at(i) == ' '; ++spaces)
                ++i;
            if (line(l).at(i) == '>')
                add({l, i}, {l, i + 1}, MarkdownElement::syntax);
        }
    }

    void listMarker(cmark_node* node) {
        const Position start = startOf(node);
        if (!valid(start))
            return;
        const char first = at(start);
        if (first == '-' || first == '+' || first == '*')
            return add(start, advanced(start, 1), MarkdownElement::listMarker);
        int digits = 0;
        while (digits < 9 && at(advanced(start, digits)) >= '0' && at(advanced(start, digits)) <= '9')
            ++digits;
        const char delimiter = at(advanced(start, digits));
        if (digits > 0 && (delimiter == '.' || delimiter == ')'))
            add(start, advanced(start, digits + 1), MarkdownElement::listMarker);
    }

    // `count` delimiter bytes of one kind at both ends, or the span is not where
    // cmark says it is.
    bool hasDelimiters(Position start, Position end, int count, const char* kinds) const {
        if (!valid(start) || !valid(end) || end.byte < count || !before(advanced(start, count), end))
            return false;
        const char kind = at(start);
        if (!std::strchr(kinds, kind) || kind == '\0')
            return false;
        for (int i = 0; i < count; ++i) {
            if (at(advanced(start, i)) != kind || at({end.line, end.byte - 1 - i}) != kind)
                return false;
        }
        return true;
    }

    static int delimiterCount(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_EMPH:
            return 1;
        case CMARK_NODE_STRONG:
            return 2;
        default:
            return 0;
        }
    }

    void delimited(cmark_node* node, int count, MarkdownElement element) {
        Position start = startOf(node);
        Position end = endOf(node);
        // Emphasis made from one run of delimiters ("***x***", "*a **b***")
        // gets its parent's start or end; it lies inside the parent's delimiters.
        if (cmark_node* parent = cmark_node_parent(node); delimiterCount(parent) > 0) {
            const Position parentStart = startOf(parent);
            const Position parentEnd = endOf(parent);
            if (start.line == parentStart.line && start.byte == parentStart.byte)
                start.byte += delimiterCount(parent);
            if (end.line == parentEnd.line && end.byte == parentEnd.byte)
                end.byte -= delimiterCount(parent);
        }
        if (!hasDelimiters(start, end, count, "*_"))
            return;
        add(start, end, element);
        add(start, advanced(start, count), MarkdownElement::syntax);
        add({end.line, end.byte - count}, end, MarkdownElement::syntax);
    }

    // cmark places a code span on its content; the backtick runs stand right
    // before and after it, equally long.
    void codeSpan(cmark_node* node) {
        const Position contentStart = startOf(node);
        const Position contentEnd = endOf(node);
        if (!valid(contentStart) || !valid(contentEnd))
            return;
        int ticks = 0;
        while (at({contentStart.line, contentStart.byte - 1 - ticks}) == '`')
            ++ticks;
        if (ticks == 0)
            return;
        for (int i = 0; i < ticks; ++i)
            if (at(advanced(contentEnd, i)) != '`')
                return;
        if (at(advanced(contentEnd, ticks)) == '`')
            return;
        const Position start{contentStart.line, contentStart.byte - ticks};
        const Position end = advanced(contentEnd, ticks);
        add(start, end, MarkdownElement::code);
        add(start, contentStart, MarkdownElement::syntax);
        add(contentEnd, end, MarkdownElement::syntax);
    }

    // The "]" that closes the text opened at `open`, skipping escaped and
    // nested brackets; nothing when it is not found before `end`.
    std::optional<Position> closingBracket(Position open, Position end) const {
        int depth = 0;
        Position p = advanced(open, 1);
        while (before(p, end)) {
            const char c = at(p);
            if (c == '\\') {
                p = advanced(p, 1);
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (depth == 0)
                    return p;
                --depth;
            }
            p = p.byte >= line(p.line).length() ? Position{p.line + 1, 0} : advanced(p, 1);
            if (p.line >= lineCount())
                break;
        }
        return std::nullopt;
    }

    void link(cmark_node* node, MarkdownElement element) {
        const Position start = startOf(node);
        const Position end = endOf(node);
        if (!valid(start) || !valid(end) || !before(start, end))
            return;
        const char last = at({end.line, end.byte - 1});
        if (element == MarkdownElement::link && at(start) == '<') {
            if (last != '>')
                return;
            add(start, end, element);
            add(start, advanced(start, 1), MarkdownElement::syntax);
            add({end.line, end.byte - 1}, end, MarkdownElement::syntax);
            return;
        }
        const Position open = element == MarkdownElement::image ? advanced(start, 1) : start;
        if ((element == MarkdownElement::image && at(start) != '!') || at(open) != '[' ||
            (last != ')' && last != ']'))
            return;
        const auto close = closingBracket(open, end);
        if (!close)
            return;
        add(advanced(open, 1), *close, element);
        add(start, advanced(open, 1), MarkdownElement::syntax);
        add(*close, end, MarkdownElement::syntax);
    }

    std::vector<SourceLine> m_lines;
    QList<MarkdownLineSpans> m_spans;
};

} // namespace

namespace MarkdownSpans {

QList<MarkdownLineSpans> parse(const QStringList& lines) {
    return SpanCollector(lines).run();
}

QString styleName(MarkdownElement element) {
    switch (element) {
    case MarkdownElement::heading1:
        return QStringLiteral("heading1");
    case MarkdownElement::heading2:
        return QStringLiteral("heading2");
    case MarkdownElement::heading3:
        return QStringLiteral("heading3");
    case MarkdownElement::heading4:
        return QStringLiteral("heading4");
    case MarkdownElement::heading5:
        return QStringLiteral("heading5");
    case MarkdownElement::heading6:
        return QStringLiteral("heading6");
    case MarkdownElement::emphasis:
        return QStringLiteral("emphasis");
    case MarkdownElement::strong:
        return QStringLiteral("strong");
    case MarkdownElement::code:
        return QStringLiteral("code");
    case MarkdownElement::codeBlock:
        return QStringLiteral("codeBlock");
    case MarkdownElement::blockQuote:
        return QStringLiteral("blockQuote");
    case MarkdownElement::listMarker:
        return QStringLiteral("listMarker");
    case MarkdownElement::link:
        return QStringLiteral("link");
    case MarkdownElement::image:
        return QStringLiteral("image");
    case MarkdownElement::html:
        return QStringLiteral("html");
    case MarkdownElement::thematicBreak:
        return QStringLiteral("thematicBreak");
    case MarkdownElement::syntax:
        return QStringLiteral("syntax");
    }
    return {};
}

} // namespace MarkdownSpans

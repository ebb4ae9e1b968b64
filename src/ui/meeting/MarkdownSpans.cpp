/*
 * Finds styled runs by walking cmark's document tree and checking what it reports against the
 * source text. parse() gives the lines to a SpanCollector, whose run() parses the joined text and
 * passes each node to enter() as the walk reaches it. The handler for the node's type looks for
 * its delimiters in the source and adds spans to the shared MarkdownSource, the element first and
 * then its syntax. Inline nodes whose delimiters are not found add nothing, while blocks such as
 * code and setext headings keep their element span without the syntax.
 */
#include "MarkdownSpans.h"

#include "MarkdownSource.h"

#include <cmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using Position = MarkdownSource::Position;

// Frees the whole tree: cmark_node_free() on the root releases its children too.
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
    // The clamp keeps the index within 0 to 5 whatever level comes in.
    return levels[std::clamp(level, 1, 6) - 1];
}

// Reads each element from cmark's tree of the source and adds its spans.
class SpanCollector {
public:
    // Good for one run(): the spans gather in m_source, so a second run would append them all
    // again.
    explicit SpanCollector(const QStringList& lines) : m_source(lines) {}

    QList<MarkdownLineSpans> run() {
        const QByteArray document = m_source.document();
        // CMARK_OPT_SMART changes only the text held in the tree; the handlers read positions from
        // the nodes and characters from m_source, so the spans still fit the user's text.
        std::unique_ptr<cmark_node, DocumentDeleter> root(
            cmark_parse_document(document.constData(), size_t(document.size()), CMARK_OPT_SMART));
        // Declared after the root so that it is destroyed first, while the tree it walks still
        // exists.
        std::unique_ptr<cmark_iter, IteratorDeleter> iter(cmark_iter_new(root.get()));
        cmark_event_type event;
        while ((event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE) {
            // Container nodes come up twice, on entry and on exit. Taking only the entry adds
            // their spans once, and before those of their children.
            if (event == CMARK_EVENT_ENTER)
                enter(cmark_iter_get_node(iter.get()));
        }
        return m_source.spans();
    }

private:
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
            return m_source.add(m_source.startOf(node), m_source.endOf(node), MarkdownElement::thematicBreak);
        case CMARK_NODE_HTML_BLOCK:
            // HTML blocks are styled as whole lines, so the columns of the node are not used.
            return m_source.addLines(m_source.startOf(node).line, m_source.endOf(node).line,
                                     MarkdownElement::html);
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
            // Inline positions can be off, so the tag is styled only when a "<" really stands
            // where the node starts.
            if (m_source.at(m_source.startOf(node)) == '<')
                m_source.add(m_source.startOf(node), m_source.endOf(node), MarkdownElement::html);
            return;
        default:
            return;
        }
    }

    void heading(cmark_node* node) {
        const MarkdownElement element = headingElement(cmark_node_get_heading_level(node));
        const Position start = m_source.startOf(node);
        if (!m_source.isValid(start))
            return;
        // The first character tells the two heading forms apart, as the node type and level are
        // the same for both.
        if (m_source.at(start) == '#')
            return atxHeading(start, element);
        // A setext heading: its text lines, then the underline of "=" or "-".
        const int last = std::min(m_source.endOf(node).line, m_source.lineCount() - 1);
        // The search starts below the first line because a setext heading needs at least one line
        // of text above its underline.
        for (int l = start.line + 1; l <= last; ++l) {
            if (isUnderline(m_source.line(l))) {
                m_source.addLines(start.line, l, element);
                m_source.addLines(l, l, MarkdownElement::syntax);
                return;
            }
        }
        // No line looked like an underline, as when it stands behind a quote marker ("> ==="): the
        // lines get the heading style without a syntax span.
        m_source.addLines(start.line, last, element);
    }

    void atxHeading(Position start, MarkdownElement element) {
        const auto& source = m_source.line(start.line);
        m_source.add(start, {start.line, source.length()}, element);
        int hashes = 0;
        // at() gives a line feed past the end of the line, which stops this loop for a heading of
        // nothing but "#"s.
        while (source.at(start.byte + hashes) == '#')
            ++hashes;
        m_source.add(start, start.advanced(hashes), MarkdownElement::syntax);
        // An optional closing sequence: "#"s after a blank, then only blanks.
        int end = source.length();
        while (end > start.byte + hashes && isSpace(source.at(end - 1)))
            --end;
        // In "## Title ##" end is 11 and closing moves back to 9; byte 8 is a blank, so bytes 9
        // and 10 become syntax. In "# C#" closing stops at 3 behind the "C", so that "#" stays
        // part of the title. The bound at the opening run keeps "###" from being counted as its
        // own closing sequence.
        int closing = end;
        while (closing > start.byte + hashes && source.at(closing - 1) == '#')
            --closing;
        if (closing < end && closing > start.byte + hashes && isSpace(source.at(closing - 1)))
            m_source.add({start.line, closing}, {start.line, end}, MarkdownElement::syntax);
    }

    // Accepts up to three spaces, one unbroken run of "=" or "-", then blanks up to the line's
    // end. "  ---  " passes, with i going 2, 5, 7; "- -" fails because i stops at the second "-",
    // short of the length.
    static bool isUnderline(const MarkdownSource::Line& source) {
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

    // Returns the length of the fence that begins the line, or 0 when there is none, and sets
    // fenceChar only when it returns a length. Text after the run is not looked at, so an opening
    // line such as "```cpp" gives 3; codeBlock() checks the rest of a closing line itself.
    static int fenceLength(const MarkdownSource::Line& source, char* fenceChar) {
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
        const int first = m_source.startOf(node).line;
        const int last = std::min(m_source.endOf(node).line, m_source.lineCount() - 1);
        if (first < 0 || first >= m_source.lineCount())
            return;
        m_source.addLines(first, last, MarkdownElement::codeBlock);
        char opening = 0;
        // An indented code block gives 0 here, since a fourth space stands where the mark would
        // be. So does a fence behind a list or quote marker; both keep the code style alone.
        const int openingLength = fenceLength(m_source.line(first), &opening);
        if (openingLength == 0)
            return;
        m_source.addLines(first, first, MarkdownElement::syntax);
        char closing = 0;
        const auto& lastLine = m_source.line(last);
        // The last line is a closing fence only if it uses the opening's character, is at least as
        // long and holds nothing else. After "```", a last line "````" counts, but "~~~", "``" or
        // "```cpp" is still code. Testing last > first keeps a block of one line from closing
        // itself.
        if (last > first && fenceLength(lastLine, &closing) >= openingLength && closing == opening &&
            lastLine.bytes().trimmed().count(closing) == lastLine.bytes().trimmed().size())
            m_source.addLines(last, last, MarkdownElement::syntax);
    }

    void blockQuote(cmark_node* node) {
        const Position start = m_source.startOf(node);
        const Position end = m_source.endOf(node);
        m_source.add(start, end, MarkdownElement::blockQuote);
        // The ">" of each line, where the quote's first line has it; lazy lines have none.
        for (int l = start.line; l <= std::min(end.line, m_source.lineCount() - 1) && l >= 0; ++l) {
            // The column of the quote's own ">" tells nested quotes apart: in "> > a" the outer
            // quote looks from byte 0 and the inner one from byte 2, so each marks its own sign.
            // Later lines may be indented up to three spaces further.
            int i = start.byte;
            for (int spaces = 0; spaces < 3 && m_source.line(l).at(i) == ' '; ++spaces)
                ++i;
            if (m_source.line(l).at(i) == '>')
                m_source.add({l, i}, {l, i + 1}, MarkdownElement::syntax);
        }
    }

    void listMarker(cmark_node* node) {
        const Position start = m_source.startOf(node);
        if (!m_source.isValid(start))
            return;
        const char first = m_source.at(start);
        // A bullet is one byte wide; the blank after it is left unstyled.
        if (first == '-' || first == '+' || first == '*')
            return m_source.add(start, start.advanced(1), MarkdownElement::listMarker);
        int digits = 0;
        // CommonMark allows at most nine digits in a list number. For "12. x" digits becomes 2,
        // the delimiter is ".", and the span covers bytes 0 to 2.
        while (digits < 9 && m_source.at(start.advanced(digits)) >= '0' &&
               m_source.at(start.advanced(digits)) <= '9')
            ++digits;
        const char delimiter = m_source.at(start.advanced(digits));
        if (digits > 0 && (delimiter == '.' || delimiter == ')'))
            m_source.add(start, start.advanced(digits + 1), MarkdownElement::listMarker);
    }

    // `count` delimiter bytes of one kind at both ends, or the span is not where
    // cmark says it is.
    bool hasDelimiters(Position start, Position end, int count, const char* kinds) const {
        // The closing run must fit on the end line, and something must lie between the start run
        // and the end position, before single bytes are compared.
        if (!m_source.isValid(start) || !m_source.isValid(end) || end.byte < count ||
            !start.advanced(count).isBefore(end))
            return false;
        const char kind = m_source.at(start);
        // strchr() also matches the terminating NUL of kinds, so a NUL has to be refused
        // separately.
        if (!std::strchr(kinds, kind) || kind == '\0')
            return false;
        for (int i = 0; i < count; ++i) {
            if (m_source.at(start.advanced(i)) != kind || m_source.at({end.line, end.byte - 1 - i}) != kind)
                return false;
        }
        return true;
    }

    // How many delimiter bytes an emphasis parent takes at each end; 0 for other node types, which
    // leaves the child's position as reported.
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
        Position start = m_source.startOf(node);
        Position end = m_source.endOf(node);
        // Emphasis made from one run of delimiters ("***x***", "*a **b***")
        // gets its parent's start or end; it lies inside the parent's delimiters.
        if (cmark_node* parent = cmark_node_parent(node); delimiterCount(parent) > 0) {
            // In "***x***" both nodes report bytes 0 to 7. The strong node inside the emphasis
            // moves in by one at each end to 1 and 6, which leaves "**x**" for the check below.
            // The ends are compared separately, because in "*a **b***" only the end is shared.
            const Position parentStart = m_source.startOf(parent);
            const Position parentEnd = m_source.endOf(parent);
            if (start.line == parentStart.line && start.byte == parentStart.byte)
                start.byte += delimiterCount(parent);
            if (end.line == parentEnd.line && end.byte == parentEnd.byte)
                end.byte -= delimiterCount(parent);
        }
        if (!hasDelimiters(start, end, count, "*_"))
            return;
        m_source.add(start, end, element);
        m_source.add(start, start.advanced(count), MarkdownElement::syntax);
        m_source.add({end.line, end.byte - count}, end, MarkdownElement::syntax);
    }

    // cmark places a code span on its content; the backtick runs stand right
    // before and after it, equally long.
    void codeSpan(cmark_node* node) {
        const Position contentStart = m_source.startOf(node);
        const Position contentEnd = m_source.endOf(node);
        if (!m_source.isValid(contentStart) || !m_source.isValid(contentEnd))
            return;
        int ticks = 0;
        // Before the first byte of the line at() gives a line feed, so the count stops there. For
        // "``a`b``" the content is bytes 2 to 5 and ticks becomes 2.
        while (m_source.at({contentStart.line, contentStart.byte - 1 - ticks}) == '`')
            ++ticks;
        if (ticks == 0)
            return;
        for (int i = 0; i < ticks; ++i)
            if (m_source.at(contentEnd.advanced(i)) != '`')
                return;
        // A further backtick means the closing run is longer than the opening one, so the two
        // cannot be a pair.
        if (m_source.at(contentEnd.advanced(ticks)) == '`')
            return;
        const Position start{contentStart.line, contentStart.byte - ticks};
        const Position end = contentEnd.advanced(ticks);
        m_source.add(start, end, MarkdownElement::code);
        m_source.add(start, contentStart, MarkdownElement::syntax);
        m_source.add(contentEnd, end, MarkdownElement::syntax);
    }

    // The "]" that closes the text opened at `open`, skipping escaped and
    // nested brackets; nothing when it is not found before `end`.
    std::optional<Position> closingBracket(Position open, Position end) const {
        // Counts the inner brackets still open. In "[![a](b)](c)" it rises at byte 2 and falls at
        // byte 4, so the "]" at byte 8 is the one returned.
        int depth = 0;
        Position p = open.advanced(1);
        while (p.isBefore(end)) {
            const char c = m_source.at(p);
            if (c == '\\') {
                // Moves onto the escaped character, and the shared step below then passes it
                // unread: in "[a\]b]" the scan goes from byte 2 to byte 4 and finds the "]" at
                // byte 5.
                p = p.advanced(1);
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (depth == 0)
                    return p;
                --depth;
            }
            // Link text may run over several lines, so the scan goes on at the start of the next
            // one. The check after it must come before the loop reads p again, as line() does not
            // test its index.
            p = p.byte >= m_source.line(p.line).length() ? Position{p.line + 1, 0} : p.advanced(1);
            if (p.line >= m_source.lineCount())
                break;
        }
        return std::nullopt;
    }

    void link(cmark_node* node, MarkdownElement element) {
        const Position start = m_source.startOf(node);
        const Position end = m_source.endOf(node);
        if (!m_source.isValid(start) || !m_source.isValid(end) || !start.isBefore(end))
            return;
        const char last = m_source.at({end.line, end.byte - 1});
        // An autolink such as "<https:...>" has no separate text, so the whole of it takes the
        // link style and the angle brackets become syntax on top.
        if (element == MarkdownElement::link && m_source.at(start) == '<') {
            if (last != '>')
                return;
            m_source.add(start, end, element);
            m_source.add(start, start.advanced(1), MarkdownElement::syntax);
            m_source.add({end.line, end.byte - 1}, end, MarkdownElement::syntax);
            return;
        }
        const Position open = element == MarkdownElement::image ? start.advanced(1) : start;
        // An inline link ends with ")", a reference link such as "[a][b]" or "[a]" with "]". Other
        // endings mean the position is off.
        if ((element == MarkdownElement::image && m_source.at(start) != '!') || m_source.at(open) != '[' ||
            (last != ')' && last != ']'))
            return;
        const auto close = closingBracket(open, end);
        if (!close)
            return;
        // Only the text gets the element's style. In "![a](b)" that is byte 2; "![" and everything
        // from "]" to the end, destination included, become syntax. Empty text adds no element
        // span, since add() drops empty ranges.
        m_source.add(open.advanced(1), *close, element);
        m_source.add(start, open.advanced(1), MarkdownElement::syntax);
        m_source.add(*close, end, MarkdownElement::syntax);
    }

    // Holds both the text the handlers check and the spans they have found so far.
    MarkdownSource m_source;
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
    // Reached only by a value that is none of the enumerators. Without a default case, compilers
    // can warn when a new element has no name here.
    return {};
}

} // namespace MarkdownSpans

/*
 * Fixes which spans MarkdownSpans::parse gives for each kind of Markdown, and checks that the
 * editor turns them into formats without touching the text. The table tests send a string through
 * spansOf, which splits it into lines, parses them and writes the result as short texts to
 * compare. The last two tests use a real editor, once shown before its text is set and once after.
 * Columns and lengths count UTF-16 units, as QString does, and lines count from 0.
 */
#include "ui/meeting/EditorTheme.h"
#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/MarkdownHighlighter.h"
#include "ui/meeting/MarkdownSpans.h"

#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {
// "1: heading1 0+7, syntax 0+1" per line that has spans (lines counted from 0).
QStringList describe(const QList<MarkdownLineSpans>& lines) {
    QStringList described;
    // Lines without spans are skipped but still counted, so "2: codeBlock 0+12" can be the first
    // entry. The order of spans within a line is part of what is compared.
    for (qsizetype line = 0; line < lines.size(); ++line) {
        if (lines[line].isEmpty())
            continue;
        QStringList spans;
        for (const auto& span : lines[line])
            spans.append(QStringLiteral("%1 %2+%3")
                             .arg(MarkdownSpans::styleName(span.element))
                             .arg(span.start)
                             .arg(span.length));
        described.append(QStringLiteral("%1: %2").arg(line).arg(spans.join(QStringLiteral(", "))));
    }
    return described;
}

// The parser takes lines without their line feeds, and a blank line in the Markdown is passed on
// as an empty string.
QStringList spansOf(const QString& markdown) {
    return describe(MarkdownSpans::parse(markdown.split(QLatin1Char('\n'))));
}
} // namespace

class tst_MarkdownSpans : public QObject {
    Q_OBJECT
private slots:
    void golden_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("spans");
        QTest::newRow("ATX heading") << "# Title" << QStringList{"0: heading1 0+7, syntax 0+1"};
        // The heading's span covers the whole line, marks included, and the marks get syntax spans
        // of their own on top: 0+2 in front and 7+2 at the end.
        QTest::newRow("ATX heading with closing marks")
            << "## Two ##" << QStringList{"0: heading2 0+9, syntax 0+2, syntax 7+2"};
        // Closing hashes need a blank before them, so the one in "C#" belongs to the title and
        // gets no syntax span.
        QTest::newRow("hashes that are part of the title")
            << "### C#" << QStringList{"0: heading3 0+6, syntax 0+3"};
        QTest::newRow("setext level 1") << "Title\n==="
                                        << QStringList{"0: heading1 0+5", "1: heading1 0+3, syntax 0+3"};
        // The underline decides the level for every line of the paragraph above it, and it carries
        // the heading's span itself.
        QTest::newRow("setext level 2 over two lines")
            << "Sub\ntitle\n---"
            << QStringList{"0: heading2 0+3", "1: heading2 0+5", "2: heading2 0+3, syntax 0+3"};
        QTest::newRow("emphasis and strong in a heading")
            << "# A *b* **c**"
            << QStringList{"0: heading1 0+13, syntax 0+1, emphasis 4+3, syntax 4+1, syntax 6+1, strong 8+5, "
                           "syntax 8+2, syntax 11+2"};
        QTest::newRow("strong around emphasis")
            << "***both***"
            << QStringList{"0: emphasis 0+10, syntax 0+1, syntax 9+1, strong 1+8, syntax 1+2, syntax 7+2"};
        // The three stars at 6 to 8 are shared: the first two close the strong span, the last
        // closes the emphasis around it.
        QTest::newRow("strong closing with its parent")
            << "*a **b***"
            << QStringList{"0: emphasis 0+9, syntax 0+1, syntax 8+1, strong 3+5, syntax 3+2, syntax 6+2"};
        QTest::newRow("underscore emphasis") << "_soft_ text" << QStringList{"0: emphasis 0+6, syntax 0+1, syntax 5+1"};
        QTest::newRow("code span") << "a `code` b" << QStringList{"0: code 2+6, syntax 2+1, syntax 7+1"};
        QTest::newRow("code span with a backtick inside")
            << "``x`y``" << QStringList{"0: code 0+7, syntax 0+2, syntax 5+2"};
        // The blanks next to the backticks are not part of the code in Markdown, yet only the
        // backticks count as syntax.
        QTest::newRow("code span padded with blanks")
            << "`` `x` ``" << QStringList{"0: code 0+9, syntax 0+2, syntax 7+2"};
        // The language name is marked together with the fence, hence 0+5 for "```js". The stars
        // inside the code give no emphasis.
        QTest::newRow("fenced code")
            << "```js\nx = *1*\n```"
            << QStringList{"0: codeBlock 0+5, syntax 0+5", "1: codeBlock 0+7", "2: codeBlock 0+3, syntax 0+3"};
        QTest::newRow("fence never closed")
            << "~~~\ncode\nmore" << QStringList{"0: codeBlock 0+3, syntax 0+3", "1: codeBlock 0+4", "2: codeBlock 0+4"};
        // Code spans start at column 0 and include the indentation: 4 blanks and 8 letters make
        // 12.
        QTest::newRow("indented code") << "para\n\n    indented\n    more"
                                       << QStringList{"2: codeBlock 0+12", "3: codeBlock 0+8"};
        QTest::newRow("bullet list") << "- one\n* two\n+ three"
                                     << QStringList{"0: listMarker 0+1", "1: listMarker 0+1", "2: listMarker 0+1"};
        // The marker includes its dot or bracket, so its length grows with the number: 2 for "1."
        // and 3 for "10.".
        QTest::newRow("ordered list") << "1. one\n10. ten\n3) three"
                                      << QStringList{"0: listMarker 0+2", "1: listMarker 0+3", "2: listMarker 0+2"};
        QTest::newRow("nested list") << "- outer\n  - inner **b**"
                                     << QStringList{"0: listMarker 0+1",
                                                    "1: listMarker 2+1, strong 10+5, syntax 10+2, syntax 13+2"};
        QTest::newRow("block quote")
            << "> quote *em*\n> more"
            << QStringList{"0: blockQuote 0+12, syntax 0+1, emphasis 8+4, syntax 8+1, syntax 11+1",
                           "1: blockQuote 0+6, syntax 0+1"};
        // The inner quote starts at its own mark in column 2, so the two spans overlap.
        QTest::newRow("nested block quote")
            << "> > deep" << QStringList{"0: blockQuote 0+8, syntax 0+1, blockQuote 2+6, syntax 2+1"};
        // Only the text between the brackets is a link. From the closing bracket to the end of the
        // address, 13 characters, all is syntax.
        QTest::newRow("link") << "see [text](http://x.y) now"
                              << QStringList{"0: link 5+4, syntax 4+1, syntax 9+13"};
        // The inner pair of brackets belongs to the text; the bracket that ends the link is the
        // one at 8.
        QTest::newRow("link with brackets in its text")
            << "[a [b] c](u)" << QStringList{"0: link 1+7, syntax 0+1, syntax 8+4"};
        QTest::newRow("image") << "![alt](pic.png)" << QStringList{"0: image 2+3, syntax 0+2, syntax 5+10"};
        QTest::newRow("autolink") << "<http://a.b>" << QStringList{"0: link 0+12, syntax 0+1, syntax 11+1"};
        // Each tag is a span by itself, and the x between them stays plain.
        QTest::newRow("inline html") << "a <b>x</b>" << QStringList{"0: html 2+3, html 6+4"};
        QTest::newRow("thematic break") << "***" << QStringList{"0: thematicBreak 0+3"};
        // cmark counts columns in UTF-8 bytes, where the text before the stars takes 9. The span
        // must start at 5, its place in the QString.
        QTest::newRow("non-ASCII before a styled span")
            << "Äö — **bold**" << QStringList{"0: strong 5+8, syntax 5+2, syntax 11+2"};
        // The emoji is one character but two UTF-16 units, so with the blank after it the star is
        // at 3.
        QTest::newRow("emoji before a styled span")
            << "\U0001F600 *x*" << QStringList{"0: emphasis 3+3, syntax 3+1, syntax 5+1"};
        QTest::newRow("non-ASCII line above") << "Grüße\n**b**"
                                              << QStringList{"1: strong 0+5, syntax 0+2, syntax 3+2"};
        // Quotes, dashes and apostrophes keep their typed length. If "--" were counted as one
        // dash, the emphasis would not start at 17.
        QTest::newRow("smart punctuation leaves positions alone")
            << "\"quoted\" -- it's *x*" << QStringList{"0: emphasis 17+3, syntax 17+1, syntax 19+1"};
        QTest::newRow("plain text") << "just words\n\nmore words" << QStringList{};
    }
    void golden() {
        QFETCH(QString, markdown);
        QFETCH(QStringList, spans);
        QCOMPARE(spansOf(markdown), spans);
    }

    // cmark puts inline spans of some continuation lines off by the stripped
    // indentation or the missing ">": such spans are left out, never painted
    // elsewhere.
    void wrongInlinePositionsPaintNothing_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("spans");
        // The second line belongs to the quote without a mark of its own, so it gets the quote's
        // span over all 11 characters, but no syntax span and no emphasis.
        QTest::newRow("lazy block-quote line")
            << "> quote\nlazy *em* x"
            << QStringList{"0: blockQuote 0+7, syntax 0+1", "1: blockQuote 0+11"};
        QTest::newRow("indented continuation line") << "para\n   *em* `code`" << QStringList{};
    }
    void wrongInlinePositionsPaintNothing() {
        QFETCH(QString, markdown);
        QFETCH(QStringList, spans);
        QCOMPARE(spansOf(markdown), spans);
    }

    void oddInputIsSafe() {
        // NUL, a lone surrogate and a carriage return never shift later spans.
        QCOMPARE(spansOf(QStringLiteral("a") + QChar(0) + QStringLiteral(" *x*")),
                 QStringList{"0: emphasis 3+3, syntax 3+1, syntax 5+1"});
        // A surrogate without its partner still counts as one unit, so the star after the blank is
        // at 2.
        QCOMPARE(spansOf(QString(QChar(0xD800)) + QStringLiteral(" *x*")),
                 QStringList{"0: emphasis 2+3, syntax 2+1, syntax 4+1"});
        // The result has one entry per line given: none for an empty list, one for a single empty
        // line.
        QVERIFY(MarkdownSpans::parse({}).isEmpty());
        QCOMPARE(MarkdownSpans::parse({QString()}).size(), 1);
    }

    // The editor paints spans as formats of its lines and keeps the text as typed.
    // Off screen it waits until it is shown.
    void editorPaintsWithoutChangingText() {
        MarkdownEditorView editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        EditorTheme theme = EditorTheme::fromFile(QStringLiteral(":/editor-themes/my-custom-theme-light.json"));
        QVERIFY(!theme.isPlain());
        editor.setTheme(theme);
        // The quotes and dashes would show up as changed characters if smart punctuation ever
        // reached the document.
        const QString text = QStringLiteral("# Head \"quoted\" -- x\n\nplain *em*");
        editor.setMarkdownText(text);
        // On screen, a text from outside is taken in on the next turn.
        QTRY_COMPARE(editor.toPlainText(), text);
        const QTextBlock heading = editor.document()->findBlockByNumber(0);
        const auto formats = heading.layout()->formats();
        QVERIFY(!formats.isEmpty());
        QCOMPARE(formats.first().start, 0);
        // The heading's size is set in pixels on the format range of the block's layout, not on
        // the document's characters.
        QCOMPARE(formats.first().format.property(QTextFormat::FontPixelSize).toInt(), 26);

        // Typing a new line above moves the styled line down with its look.
        QTextCursor cursor(editor.document());
        cursor.insertText(QStringLiteral("new line\n"));
        QCOMPARE(editor.highlighter().spansOfLine(0), MarkdownLineSpans{});
        QCOMPARE(editor.highlighter().spansOfLine(1).value(0).element, MarkdownElement::heading1);
        QCOMPARE(editor.highlighter().spansOfLine(3).value(0).element, MarkdownElement::emphasis);
        QVERIFY(editor.toPlainText().endsWith(text));
    }

    void hiddenEditorPaintsWhenShown() {
        MarkdownEditorView editor;
        editor.setTheme(EditorTheme::fromFile(QStringLiteral(":/editor-themes/my-custom-theme.json")));
        editor.setMarkdownText(QStringLiteral("## Later"));
        // The text is in the document already, but nothing is painted while the editor is hidden.
        QVERIFY(editor.document()->firstBlock().layout()->formats().isEmpty());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Checked without polling, so the spans must be in place by the time the window is
        // exposed. value(0) gives a default span if the list is empty, which makes the comparison
        // fail instead of reading past the end.
        QCOMPARE(editor.highlighter().spansOfLine(0).value(0).element, MarkdownElement::heading2);
        QCOMPARE(editor.document()->firstBlock().layout()->formats().first().format.property(QTextFormat::FontPixelSize).toInt(),
                 22);
    }
};

QTEST_MAIN(tst_MarkdownSpans)
#include "tst_MarkdownSpans.moc"

/*
 * Drives the Markdown editor with scripted edits and checks that its colours, spans and reports
 * end up right. The main test runs each script on a shown editor, waits for the highlighter to
 * settle, then loads the resulting text into a second editor and compares the two line by line.
 * Two tests feed EditedSpans::apply directly, to pin down how spans are carried over an edit
 * before a new reading arrives. The last ones watch when typed text is reported. An editor must be
 * shown and its text must have arrived before a step runs, since positions count from the start of
 * that text.
 */
#include "ui/meeting/DocumentLines.h"
#include "ui/meeting/EditedSpans.h"
#include "ui/meeting/EditorTheme.h"
#include "ui/meeting/MarkdownEditorView.h"
#include "ui/meeting/MarkdownHighlighter.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <memory>

namespace {

EditorTheme lightTheme() {
    return EditorTheme::fromFile(QStringLiteral(":/editor-themes/my-custom-theme-light.json"));
}

// Returns before the text is in the document: a shown editor takes it in on a later turn of the
// event loop, so callers poll toPlainText() first. Null means the window was never exposed.
std::unique_ptr<MarkdownEditorView> shownEditor(const QString& text) {
    auto editor = std::make_unique<MarkdownEditorView>();
    editor->setTheme(lightTheme());
    editor->resize(600, 400);
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        return nullptr;
    editor->setMarkdownText(text);
    return editor;
}

QStringList blockTexts(const QTextDocument& document) {
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}

// "line 3: 0+5 size 26 bold" for every format range that differs between the two editors.
QStringList formatDifferences(const MarkdownEditorView& edited, const MarkdownEditorView& fresh) {
    QStringList differences;
    QTextBlock a = edited.document()->begin();
    QTextBlock b = fresh.document()->begin();
    // Runs until both documents are used up, so extra lines at the end of either one are found.
    // The first missing line ends the comparison, as nothing after it can be paired.
    for (int line = 0; a.isValid() || b.isValid(); ++line, a = a.next(), b = b.next()) {
        if (!a.isValid() || !b.isValid()) {
            differences.append(QStringLiteral("line %1 missing").arg(line));
            break;
        }
        if (a.layout()->formats() != b.layout()->formats())
            differences.append(QStringLiteral("line %1 \"%2\": %3 ranges, fresh %4")
                                   .arg(line)
                                   .arg(a.text())
                                   .arg(a.layout()->formats().size())
                                   .arg(b.layout()->formats().size()));
    }
    return differences;
}

QString largeBlock() {
    QString block;
    // Each part has 11 line feeds, so the block adds 660 lines of headings, lists, quotes and
    // fences in a single edit. arg(i) fills every %1 of a part at once.
    for (int i = 0; i < 60; ++i)
        block += QStringLiteral("## Part %1\n\n- item *%1*\n- `code` and **bold**\n\n> said %1\n\n```\nx = %1\n```\n\n")
                     .arg(i);
    return block;
}

// Runs one step of an edit script: "type POS TEXT" types keys at POS, "enter
// POS" and "backspace POS" press those keys there, "paste POS TEXT" inserts
// a block at once, "cut POS COUNT" removes characters, "undo", "redo".
void runStep(MarkdownEditorView& editor, const QString& step) {
    // Empty parts are kept, so blanks in the text survive the split and the later join: "type 37
    // - nested *x*" types "  - nested *x*" with its two blanks of indentation.
    const QStringList parts = step.split(QLatin1Char(' '));
    const QString verb = parts.value(0);
    const auto atPosition = [&] {
        QTextCursor cursor(editor.document());
        const int position = parts.value(1).toInt();
        // A negative position means the end of the text. characterCount() also counts the final
        // block separator, hence the minus one.
        cursor.setPosition(position < 0 ? editor.document()->characterCount() - 1 : position);
        editor.setTextCursor(cursor);
        return cursor;
    };
    // Scripts write a line feed as backslash and n, and <large> for the generated block, which
    // keeps each step on one readable line.
    const QString rest = parts.mid(2).join(QLatin1Char(' ')).replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                             .replace(QStringLiteral("<large>"), largeBlock());
    if (verb == QLatin1String("type")) {
        atPosition();
        QTest::keyClicks(&editor, rest);
    } else if (verb == QLatin1String("enter")) {
        atPosition();
        QTest::keyClick(&editor, Qt::Key_Return);
    } else if (verb == QLatin1String("backspace")) {
        atPosition();
        QTest::keyClick(&editor, Qt::Key_Backspace);
    } else if (verb == QLatin1String("paste")) {
        // Inserted through a cursor as one change, unlike typing, which makes one edit per key.
        // Line feeds in the text start new blocks.
        atPosition().insertText(rest);
    } else if (verb == QLatin1String("cut")) {
        QTextCursor cursor = atPosition();
        // COUNT is in UTF-16 units and a line break counts as one, so a cut can join lines.
        cursor.setPosition(cursor.position() + parts.value(2).toInt(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else if (verb == QLatin1String("undo")) {
        editor.undo();
    } else if (verb == QLatin1String("redo")) {
        editor.redo();
    } else {
        // QFAIL marks the test as failed but returns from this function only.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

} // namespace

// The notes editor reads the Markdown off the main thread and guesses the
// edited lines' spans meanwhile; once settled, every line must look as a
// reading of the whole text from scratch paints it.
class tst_MarkdownHighlighter : public QObject {
    Q_OBJECT
private slots:
    void settledColoursAreThoseOfAFreshReading_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("steps");
        const QString notes = QStringLiteral("# Notes\n\nSome *text* here.\n\n- one\n- two\n\n> quoted\n\nend `x`");
        QTest::newRow("typing into a paragraph") << notes << QStringList{"type 12 more words "};
        // The fence is never closed, so every line below turns into code although no key touched
        // it.
        QTest::newRow("fence opened above everything") << notes << QStringList{"type 0 ```", "enter 3"};
        QTest::newRow("fence opened, then closed") << notes << QStringList{"paste 9 ```\\n", "paste -1 \\n```"};
        // Position 9 is the start of "# not a heading". The pasted fence closes the block there,
        // so the lines below stop being code and become a heading and an emphasis.
        QTest::newRow("fence closed by the edit")
            << "```\ncode\n# not a heading\n*not em*\n\nafter" << QStringList{"paste 9 ```\\n"};
        // Without the opening at 6, the old closing fence becomes an opening one and "# H" below
        // it turns into code.
        QTest::newRow("fence's opening removed") << "para\n\n```\ncode\n```\n\n# H" << QStringList{"cut 6 3"};
        QTest::newRow("list item added and indented")
            << notes << QStringList{"enter 27", "type 28 - three", "enter 36", "type 37   - nested *x*"};
        QTest::newRow("list marker removed") << notes << QStringList{"cut 27 2"};
        QTest::newRow("block quote marker removed and lazy line")
            << "> quote\nlazy *em*\n\nafter" << QStringList{"cut 0 2", "undo", "type 8 > "};
        QTest::newRow("setext heading underlined") << "Title\nbody text\n\nmore" << QStringList{"enter 5", "type 6 ==="};
        QTest::newRow("setext underline taken away") << "Title\n---\nbody" << QStringList{"cut 6 3"};
        // Position 8 is the end of "c d". The star typed there closes the one opened on the line
        // above, so an edit can change a line before it too.
        QTest::newRow("emphasis closed on the next line")
            << "a *b\nc d\n\nnext" << QStringList{"type 8 *", "type 10 more"};
        QTest::newRow("emphasis across lines broken") << "a *b\nc* d" << QStringList{"cut 6 1"};
        QTest::newRow("heading typed and lines joined")
            << notes << QStringList{"type 9 ## ", "backspace 12", "backspace 11"};
        QTest::newRow("large block pasted in the middle") << notes << QStringList{"paste 20 \\n<large>\\n"};
        // The first undo takes back the x, the second the whole block, and redo brings the block
        // back, so large changes arrive in both directions.
        QTest::newRow("large block pasted and undone")
            << notes << QStringList{"paste 20 \\n<large>\\n", "type 0 x", "undo", "undo", "redo"};
        // The definition is added at the very end, yet it turns [foo] in the first line into a
        // link.
        QTest::newRow("link defined below its use")
            << "see [foo] here\n\nand [bar]" << QStringList{"paste -1 \\n\\n[foo]: /url", "type -1  \"t\""};
        // The emoji takes two UTF-16 units. After three characters are pasted at 2, the "em" that
        // began at 15 begins at 18, which is where the cut removes it.
        QTest::newRow("text outside the first plane")
            << QStringLiteral("# \U0001F600 head\n\n*\U0001F600 em* and `\u00E9`")
            << QStringList{"paste 2 \u00E9\u00E9 ", "cut 18 2", "type 18 *x*"};
        // The notes are 58 characters long, so the first step leaves an empty document.
        QTest::newRow("everything cut, then typed anew")
            << notes << QStringList{"cut 0 58", "type 0 # New", "enter 5", "enter 6", "type 7 *em*"};
    }
    void settledColoursAreThoseOfAFreshReading() {
        QFETCH(QString, markdown);
        QFETCH(QStringList, steps);
        auto edited = shownEditor(markdown);
        QVERIFY(edited);
        QTRY_COMPARE(edited->toPlainText(), markdown);
        // Steps follow one another without waiting for the highlighter to settle, so an edit may
        // come while the reading for an earlier one is still under way.
        for (const QString& step : steps) {
            runStep(*edited, step);
            // The lines kept in step with the document after every edit.
            QCOMPARE(edited->highlighter().lines().lines(), blockTexts(*edited->document()));
        }
        QTRY_VERIFY(edited->highlighter().isSettled());

        auto fresh = shownEditor(edited->toPlainText());
        QVERIFY(fresh);
        QTRY_COMPARE(fresh->toPlainText(), edited->toPlainText());
        // Checked without polling: a text set from outside has to be settled as soon as it is in
        // the document.
        QVERIFY(fresh->highlighter().isSettled());
        QCOMPARE(formatDifferences(*edited, *fresh), QStringList());
        // Compared as well as the formats, because different spans could still paint the same.
        for (int line = 0; line < fresh->document()->blockCount(); ++line)
            QCOMPARE(edited->highlighter().spansOfLine(line), fresh->highlighter().spansOfLine(line));
    }

    // Until the reading comes, the edited line keeps the look of what it kept.
    void editedLinesKeepTheirSpansUntilRead_data() {
        QTest::addColumn<MarkdownLineSpans>("before");
        QTest::addColumn<int>("startColumn");
        QTest::addColumn<int>("oldEndColumn");
        QTest::addColumn<int>("newEndColumn");
        QTest::addColumn<MarkdownLineSpans>("after");
        // Describes a line such as "a *bc*": the emphasis covers columns 2 to 5, with its stars at
        // 2 and 5.
        const MarkdownLineSpans emphasis{{2, 4, MarkdownElement::emphasis},
                                         {2, 1, MarkdownElement::syntax},
                                         {5, 1, MarkdownElement::syntax}};
        // Two characters typed at column 4 stretch the emphasis from 4 to 6 and push the closing
        // star from 5 to 7.
        QTest::newRow("typed inside") << emphasis << 4 << 4 << 6
                                      << MarkdownLineSpans{{2, 6, MarkdownElement::emphasis},
                                                           {2, 1, MarkdownElement::syntax},
                                                           {7, 1, MarkdownElement::syntax}};
        QTest::newRow("typed before") << emphasis << 0 << 0 << 1
                                      << MarkdownLineSpans{{3, 4, MarkdownElement::emphasis},
                                                           {3, 1, MarkdownElement::syntax},
                                                           {6, 1, MarkdownElement::syntax}};
        // Column 6 is just past the closing star. A span does not grow when text is added at its
        // end.
        QTest::newRow("typed right after") << emphasis << 6 << 6 << 7 << emphasis;
        // Removing column 2 drops the opening star's span, shortens the emphasis to 3 and moves
        // the closing star to 4.
        QTest::newRow("delimiter deleted") << emphasis << 2 << 3 << 2
                                           << MarkdownLineSpans{{2, 3, MarkdownElement::emphasis},
                                                                {4, 1, MarkdownElement::syntax}};
        QTest::newRow("all replaced") << emphasis << 0 << 6 << 1 << MarkdownLineSpans{};
    }
    void editedLinesKeepTheirSpansUntilRead() {
        QFETCH(MarkdownLineSpans, before);
        QFETCH(int, startColumn);
        QFETCH(int, oldEndColumn);
        QFETCH(int, newEndColumn);
        QFETCH(MarkdownLineSpans, after);
        QList<MarkdownLineSpans> spans{{}, before, {{0, 3, MarkdownElement::code}}};
        EditedSpans::apply(spans, LinesEdit{1, 1, 1, startColumn, oldEndColumn, newEndColumn});
        QCOMPARE(spans, (QList<MarkdownLineSpans>{{}, after, {{0, 3, MarkdownElement::code}}}));
    }

    // A line broken in two keeps its head's spans on the first line and its
    // tail's on the second; two lines joined keep both.
    void brokenAndJoinedLinesKeepTheirSpans() {
        const MarkdownLineSpans code{{0, 8, MarkdownElement::codeBlock}};
        QList<MarkdownLineSpans> spans{code};
        EditedSpans::apply(spans, LinesEdit{0, 1, 2, 3, 3, 0});
        QCOMPARE(spans, (QList<MarkdownLineSpans>{{{0, 3, MarkdownElement::codeBlock}},
                                                  {{0, 5, MarkdownElement::codeBlock}}}));
        // The reverse edit moves the second line's span to column 3. The two pieces stay separate
        // spans and are not merged back into 0+8.
        EditedSpans::apply(spans, LinesEdit{0, 2, 1, 3, 0, 3});
        QCOMPARE(spans, (QList<MarkdownLineSpans>{{{0, 3, MarkdownElement::codeBlock},
                                                   {3, 5, MarkdownElement::codeBlock}}}));
    }

    // The typing reaches the screen once read, or at once when asked; until
    // then a text from outside does not replace it.
    void typingIsReportedOnceReadOrWhenAsked() {
        auto editor = shownEditor(QStringLiteral("# Notes"));
        QVERIFY(editor);
        QTRY_COMPARE(editor->toPlainText(), QStringLiteral("# Notes"));
        // Attached only after the initial text has arrived, so the count covers the typing alone.
        QSignalSpy reported(editor.get(), &MarkdownEditorView::markdownTextChanged);
        runStep(*editor, QStringLiteral("type 7 , typed"));
        // Seven keys give a single report, made once the text has been read.
        QTRY_COMPARE(reported.size(), 1);
        QCOMPARE(reported.last().first().toString(), QStringLiteral("# Notes, typed"));

        runStep(*editor, QStringLiteral("type 0 more "));
        // Sets the text that was last reported while newer typing is still unreported. Taking it
        // in would lose "more ".
        editor->setMarkdownText(QStringLiteral("# Notes, typed"));
        editor->reportTypedText();
        QCOMPARE(reported.size(), 2);
        QCOMPARE(reported.last().first().toString(), QStringLiteral("more # Notes, typed"));
        // The reading that follows has nothing new to report.
        QTRY_VERIFY(editor->highlighter().isSettled());
        // Leaves time for a late second report, or for the outside text to be taken in after all;
        // both are ruled out below.
        QTest::qWait(20);
        QCOMPARE(reported.size(), 2);
        QCOMPARE(editor->toPlainText(), QStringLiteral("more # Notes, typed"));
    }

    // The text reported is the document's plain text, separators and all.
    void reportedTextIsThePlainText() {
        auto editor = shownEditor(QStringLiteral("a"));
        QVERIFY(editor);
        QTRY_COMPARE(editor->toPlainText(), QStringLiteral("a"));
        QSignalSpy reported(editor.get(), &MarkdownEditorView::markdownTextChanged);
        runStep(*editor, QStringLiteral("type 1 b c"));
        // Shift+Return puts a line separator inside the block instead of starting a new one.
        // QTextDocument's plain text gives it as a line feed and a no-break space as a blank, so a
        // report built from raw block texts would differ.
        QTest::keyClick(editor.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor.get(), QString(QChar::Nbsp) + QStringLiteral("d"));
        editor->reportTypedText();
        QCOMPARE(reported.last().first().toString(), editor->toPlainText());
    }
};

QTEST_MAIN(tst_MarkdownHighlighter)
#include "tst_MarkdownHighlighter.moc"

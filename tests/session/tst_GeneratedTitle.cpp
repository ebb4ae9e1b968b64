/*
 * Feeds sample answers to GeneratedTitle::from and compares the result with the title expected.
 * Each table row is one answer, named after the case it shows. The single test function runs once
 * per row, and also checks that the result stays within GeneratedTitle::maximumLength, so a new
 * case needs only a new row.
 */
#include "session/GeneratedTitle.h"

#include <QTest>

// A model's answer to the title prompt made into one plain line; an empty
// one keeps the meeting's title.
class tst_GeneratedTitle : public QObject {
    Q_OBJECT
private slots:
    void titleOfAnAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain line") << "Quarterly Budget Review" << "Quarterly Budget Review";
        QTest::newRow("several Markdown lines")
            << "# Quarterly Budget Review\n\n**Attendees:** Ana, Bo\n\n- Budget approved\n- Hiring paused\n"
               "Next: review in May"
            << "Quarterly Budget Review";
        QTest::newRow("bold and italic") << "**Ship _it_ now**" << "Ship it now";
        // The word after the opening fence goes with the fence; otherwise "text" would be the
        // first line with words and become the title.
        QTest::newRow("code fence") << "```text\n`Launch Plan`\n```" << "Launch Plan";
        QTest::newRow("list bullet") << "- Roadmap Sync" << "Roadmap Sync";
        QTest::newRow("numbered") << "1. Roadmap Sync" << "Roadmap Sync";
        QTest::newRow("quote block") << "> Hiring Plan" << "Hiring Plan";
        // Qt Test turns a narrow literal into a QString as UTF-8, which is how these escapes
        // arrive as single curly quotes.
        QTest::newRow("curly quotes around") << "\u201CHiring Plan\u201D" << "Hiring Plan";
        QTest::newRow("single quotes around a heading") << "## 'Hiring Plan'" << "Hiring Plan";
        QTest::newRow("quotes inside stay") << "The 'Alpha' Launch" << "The 'Alpha' Launch";
        QTest::newRow("blank lines first") << "\n \r\n  Design Review  \n" << "Design Review";
        QTest::newRow("inner spaces folded") << "Design \t  Review" << "Design Review";
        QTest::newRow("only marks") << "```\n**\n```" << "";
        QTest::newRow("empty") << "" << "";
        const QString words = QStringLiteral("Planning the next quarter's roadmap with product, design, sales, "
                                             "support and the platform team");
        // The expected title is exactly 80 characters: the space before "platform" sits at index
        // 80, so the last whole word just fits.
        QTest::newRow("long, cut at a word")
            << words << "Planning the next quarter's roadmap with product, design, sales, support and the";
        // Index 80 falls inside "platform", so the cut goes back to the space before it. The comma
        // left at the end is dropped too, which leaves 72 characters.
        QTest::newRow("long, cut before a comma")
            << "Planning the next quarter's roadmap with product, design, sales, support, platform, legal"
            << "Planning the next quarter's roadmap with product, design, sales, support";
        // With no blank to go back to, the word itself is cut at 80.
        QTest::newRow("one long word") << QString(100, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
        // The emoji takes two UTF-16 units, at indexes 79 and 80. A cut at 80 would leave half a
        // surrogate pair, so the title ends at 79.
        QTest::newRow("emoji across the limit, cut before it")
            << QString(79, QLatin1Char('x')) + QStringLiteral("\U0001F600 and more")
            << QString(79, QLatin1Char('x'));
        // The thumb fills units 77 and 78, its skin tone 79 and 80. Dropping the tone alone would
        // change the emoji, so both go and 77 units stay.
        QTest::newRow("emoji with a skin tone across the limit, cut before it")
            << QString(77, QLatin1Char('x')) + QStringLiteral("\U0001F44D\U0001F3FD and more")
            << QString(77, QLatin1Char('x'));
        QTest::newRow("rule before the title") << "---\nQuarterly Budget Review"
                                               << "Quarterly Budget Review";
        QTest::newRow("title label") << "Title: Quarterly Budget Review"
                                     << "Quarterly Budget Review";
        QTest::newRow("bold title label") << "**Title:** Quarterly Budget Review"
                                          << "Quarterly Budget Review";
        QTest::newRow("label on a line of its own") << "**Title:**\n\nQuarterly Budget Review"
                                                    << "Quarterly Budget Review";
        QTest::newRow("a line that introduces the title")
            << "Here is a concise title for the meeting:\n\nQuarterly Budget Review"
            << "Quarterly Budget Review";
        // The tag is never closed, so all that follows counts as reasoning and no title is left.
        QTest::newRow("reasoning cut off before the title")
            << "<think>\nOkay, the user wants a title for a meeting about the budget. Let me"
            << "";
        QTest::newRow("title before cut-off reasoning") << "Quarterly Budget Review\n<think>\nCheck"
                                                        << "Quarterly Budget Review";
        QTest::newRow("underscores inside words stay") << "Fixing config_loader in _setup_"
                                                       << "Fixing config_loader in setup";
        QTest::newRow("no usable line: rules only") << "---\n***\n==="
                                                    << "";
        QTest::newRow("no usable line: only an introduction") << "Here is a concise title for the meeting:"
                                                              << "";
    }
    void titleOfAnAnswer() {
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QCOMPARE(GeneratedTitle::from(answer), title);
        // size() counts UTF-16 units, the same measure the emoji rows rely on.
        QVERIFY(GeneratedTitle::from(answer).size() <= GeneratedTitle::maximumLength);
    }
};

QTEST_APPLESS_MAIN(tst_GeneratedTitle)
#include "tst_GeneratedTitle.moc"

/*
 * Checks how transcript results become rows on screen and text on the clipboard. Inputs are short
 * specs parsed by result(), and describe() writes grouped entries in the same notation, so a table
 * row reads as input against output. The two outputs follow different rules: rows drop blank
 * results and join neighbours of one source, while the copied text keeps a block for each result.
 * Colours are judged by their contrast on the ground they are drawn on, with the shared Appearance
 * switched while they are measured.
 */
#include "platform/Pasteboard.h"
#include "transcription/TranscriptionResult.h"
#include "ui/meeting/TranscriptEntries.h"

#include "ui/components/Appearance.h"
#include "ui/components/Color.h"

#include <QTest>

#include <cmath>

namespace {
// Spec offsets count from this time, and describe() subtracts it again, so the tables need no
// dates.
const QDateTime base = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

// "mic@5:text" is a final microphone result 5 s after the base time;
// "~system@0:text" an eager system-audio result.
TranscriptionResult result(const QString& spec) {
    TranscriptionResult r;
    QString rest = spec;
    // The mark has to go before the positions are looked up, or it would end up in the source.
    r.isEager = rest.startsWith(QLatin1Char('~'));
    if (r.isEager)
        rest.remove(0, 1);
    // The first '@' and the first ':' are taken, so a text may hold colons but a source may not.
    // For "~system@75:a:b" the rest is "system@75:a:b", at is 6 and colon 9; the two characters
    // from 7 give 75 s, and the text is "a:b".
    const auto at = rest.indexOf(QLatin1Char('@'));
    const auto colon = rest.indexOf(QLatin1Char(':'));
    r.source = rest.left(at);
    r.timestamp = base.addSecs(rest.mid(at + 1, colon - at - 1).toLongLong());
    r.text = rest.mid(colon + 1);
    return r;
}

QList<TranscriptionResult> results(const QStringList& specs) {
    QList<TranscriptionResult> list;
    for (const auto& spec : specs)
        list.append(result(spec));
    return list;
}

// "mic@0:a|b" for an entry of source, offset and texts; "~" before eager ones.
QStringList describe(const QList<TranscriptEntry>& entries) {
    // The bar shows where one result's text ends and the next begins, so "a|b" is one entry with
    // two texts, not one text "ab".
    QStringList lines;
    for (const auto& entry : entries)
        lines.append(QStringLiteral("%1%2@%3:%4")
                         .arg(entry.isEager ? QStringLiteral("~") : QString(), entry.source)
                         .arg(base.secsTo(entry.timestamp))
                         .arg(entry.texts.join(QLatin1Char('|'))));
    return lines;
}
} // namespace

class tst_TranscriptEntries : public QObject {
    Q_OBJECT
private slots:
    void grouping_data() {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("entries");
        // Ten minutes of silence do not start a new row; only a change of source or of eagerness
        // does.
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("one source, gaps between") << QStringList{"mic@0:Hello", "mic@600:again"}
                                                  << QStringList{"mic@0:Hello|again"};
        // A whitespace-only result adds no text, yet it does not break the row around it either.
        QTest::newRow("blank middle result") << QStringList{"mic@0:one", "mic@1:  \n ", "mic@2:three"}
                                             << QStringList{"mic@0:one|three"};
        // The row starts at 0 s, the time of the blank result, although its only text was spoken
        // at 4 s.
        QTest::newRow("blank first result keeps its time")
            << QStringList{"mic@0:   ", "mic@4:second"} << QStringList{"mic@0:second"};
        QTest::newRow("blank of another source does not split")
            << QStringList{"mic@0:a", "system@1: ", "mic@2:b"} << QStringList{"mic@0:a|b"};
        QTest::newRow("mic, system, mic") << QStringList{"mic@0:a", "system@1:b", "mic@2:c"}
                                          << QStringList{"mic@0:a", "system@1:b", "mic@2:c"};
        QTest::newRow("eager and final apart") << QStringList{"system@0:final", "~system@3:eager"}
                                               << QStringList{"system@0:final", "~system@3:eager"};
        QTest::newRow("texts trimmed") << QStringList{"system@0:  padded \n"} << QStringList{"system@0:padded"};
        // The two system results share the time 2 s, so the sort has to be stable to keep "first"
        // before "second".
        QTest::newRow("out of order, ties keep input order")
            << QStringList{"mic@9:late", "system@2:first", "system@2:second"}
            << QStringList{"system@2:first|second", "mic@9:late"};
        QTest::newRow("only blanks") << QStringList{"mic@0: ", "system@1:"} << QStringList{};
    }
    void grouping() {
        QFETCH(QStringList, input);
        QFETCH(QStringList, entries);
        QCOMPARE(describe(TranscriptEntries::groupedEntries(results(input))), entries);
    }

    void exportText_data() {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QString>("text");
        // The label is written only where it changes: the second microphone block has its time
        // alone. Times are minutes and seconds, so 75 s gives 01:15.
        QTest::newRow("two mic then system") << QStringList{"mic@0:First", "mic@5:Second", "system@75:Third"}
                                             << QStringLiteral("SESSION TRANSCRIPT\n====================\n\n\n"
                                                               "MIC AUDIO [00:00]:\n    First\n\n[00:05]:\n"
                                                               "    Second\n\nSYSTEM AUDIO [01:15]:\n    Third");
        // 4503 s is 75 * 60 + 3, hence 75:03, and 6000 s is 100:00: there is no hours field, and
        // minutes may take three digits.
        QTest::newRow("minutes past 59 are not folded")
            << QStringList{"system@0:a", "system@4503:b", "system@6000:c"}
            << QStringLiteral("SESSION TRANSCRIPT\n====================\n\n\nSYSTEM AUDIO [00:00]:\n    a\n\n"
                              "[75:03]:\n    b\n\n[100:00]:\n    c");
        // The copied text is made from the results as they came, not from the grouped rows. The
        // blank result keeps its time and an empty indented line, and " eager " shows five spaces:
        // four of indent and one of its own.
        QTest::newRow("eager and blank results, untrimmed")
            << QStringList{"~mic@0: eager ", "mic@1:", "mic@2:final"}
            << QStringLiteral("SESSION TRANSCRIPT\n====================\n\n\nMIC AUDIO [00:00]:\n     eager \n\n"
                              "[00:01]:\n    \n\n[00:02]:\n    final");
        // Two different sources follow each other here, but both are labelled AUDIO, so the label
        // is not repeated for the second.
        QTest::newRow("other sources share the AUDIO label")
            << QStringList{"combined@0:x", "mixed@1:y"}
            << QStringLiteral("SESSION TRANSCRIPT\n====================\n\n\nAUDIO [00:00]:\n    x\n\n[00:01]:\n    y");
        // Sorting comes before the times are worked out: the microphone result, given second, is
        // the one at 00:00.
        QTest::newRow("sorted by time") << QStringList{"system@10:later", "mic@0:earlier"}
                                        << QStringLiteral("SESSION TRANSCRIPT\n====================\n\n\n"
                                                          "MIC AUDIO [00:00]:\n    earlier\n\n"
                                                          "SYSTEM AUDIO [00:10]:\n    later");
    }
    void exportText() {
        QFETCH(QStringList, input);
        QFETCH(QString, text);
        QCOMPARE(TranscriptEntries::copyableTranscriptText(results(input)), text);
    }

    void labelsAndColours() {
        QCOMPARE(TranscriptEntries::rowLabel("mic"), QStringLiteral("You"));
        QCOMPARE(TranscriptEntries::rowLabel("system"), QStringLiteral("Speaker"));
        QCOMPARE(TranscriptEntries::rowLabel("combined"), QStringLiteral("Audio"));
        const TranscriptEntry mic{"mic", base, {"a", "b"}, false};
        const TranscriptEntry eager{"mic", base, {"c"}, true};
        const TranscriptEntry system{"system", base, {"d"}, false};
        QCOMPARE(TranscriptEntries::rowText(mic), QStringLiteral("a b"));
        // Opacities are compared as whole per cents, since a colour does not store a fraction such
        // as 0.9 exactly.
        QCOMPARE(qRound(TranscriptEntries::bodyColor(mic).alphaF() * 100), 90);
        // Not yet final: the secondary grey (eagerTextIsDimmedYetReadable).
        QCOMPARE(TranscriptEntries::bodyColor(eager).rgb(), Color::secondaryText().rgb());
        QCOMPARE(qRound(TranscriptEntries::bodyColor(system).alphaF() * 100), 100);
        QVERIFY(TranscriptEntries::bodyColor(mic).rgb() != TranscriptEntries::bodyColor(system).rgb());
        QCOMPARE(qRound(TranscriptEntries::labelColor("system").alphaF() * 100), 70);
    }

    // Text not yet final is dimmed, yet readable (4.5:1) in light and dark, on the
    // overlay's ground and on the meeting screen's transcript box.
    void eagerTextIsDimmedYetReadable_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("inMeetingScreen");
        QTest::newRow("light overlay") << false << false;
        QTest::newRow("light meeting screen") << false << true;
        QTest::newRow("dark overlay") << true << false;
        QTest::newRow("dark meeting screen") << true << true;
    }
    // Works out the contrast of eager and final text from the same source, so that being eager is
    // the only difference between the two.
    void eagerTextIsDimmedYetReadable() {
        QFETCH(bool, dark);
        QFETCH(bool, inMeetingScreen);
        // The scheme belongs to a shared object and outlives this test. It has to be set before a
        // colour is asked for, as the colours are read under the scheme in force.
        Appearance::shared().overrideScheme(dark ? Appearance::Scheme::dark : Appearance::Scheme::light);
        // Blends a translucent colour with an opaque one beneath it and returns the opaque result.
        // White at 40 % over black gives 0.4 in each channel.
        const auto over = [](const QColor& top, const QColor& under) {
            const double a = top.alphaF();
            return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                                    float(top.greenF() * a + under.greenF() * (1 - a)),
                                    float(top.blueF() * a + under.blueF() * (1 - a)));
        };
        // The meeting screen's box is the control colour at 40 % over the window's.
        const QColor ground = inMeetingScreen
                                  ? over(Color::withOpacity(Color::controlBackground(), 0.4), Color::windowBackground())
                                  : Color::controlBackground();
        // The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) /
        // (0 + 0.05). Text is blended with the ground first, since a body colour may be
        // translucent and its bare value is not what the eye sees.
        const auto contrast = [&ground, &over](const QColor& text) {
            // Undoes the sRGB curve, as luminance is a weighted sum of linear light, not of stored
            // channel values.
            const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
            const auto luminance = [&linear](const QColor& color) {
                return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
            };
            const double shown = luminance(over(text, ground));
            const double behind = luminance(ground);
            return (std::max(shown, behind) + 0.05) / (std::min(shown, behind) + 0.05);
        };
        const double eager = contrast(TranscriptEntries::bodyColor({"system", base, {"c"}, true}));
        const double final = contrast(TranscriptEntries::bodyColor({"system", base, {"c"}, false}));
        // Put back before the checks, because a failing QVERIFY2 returns at once and would leave
        // the dark scheme to the tests that follow.
        Appearance::shared().overrideScheme(Appearance::Scheme::light);
        QVERIFY2(eager >= 4.5, qPrintable(QStringLiteral("%1:1").arg(eager)));
        // The lower limit alone would also pass for eager text as strong as final text, so it must
        // be weaker as well.
        QVERIFY2(eager < final, qPrintable(QStringLiteral("%1:1 against %2:1 when final").arg(eager).arg(final)));
    }

    void copyPutsOnePlainValueOnTheClipboard() {
        auto& pasteboard = Pasteboard::general();
        pasteboard.setString(QStringLiteral("something earlier"));
        // With results present, the plain transcript in the second argument is not used, and the
        // earlier clipboard text is replaced.
        TranscriptEntries::copyTranscript(results({"mic@0:Hi"}), QStringLiteral("ignored"), pasteboard);
        QVERIFY(pasteboard.string().startsWith(QStringLiteral("SESSION TRANSCRIPT\n")));
        QVERIFY(pasteboard.string().endsWith(QStringLiteral("    Hi")));

        // Without results the plain transcript is copied unchanged, blanks at both ends included.
        TranscriptEntries::copyTranscript({}, QStringLiteral("  plain text, as is "), pasteboard);
        QCOMPARE(pasteboard.string(), QStringLiteral("  plain text, as is "));
        // With neither, the copy still happens and leaves an empty string instead of the text
        // before.
        TranscriptEntries::copyTranscript({}, QString(), pasteboard);
        QCOMPARE(pasteboard.string(), QString());
    }
};

QTEST_MAIN(tst_TranscriptEntries)
#include "tst_TranscriptEntries.moc"

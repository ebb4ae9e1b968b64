/*
 * Checks the text clean-up that follows speech recognition. TranscriptOverlap cuts words from the
 * start of a chunk that repeat the end of the previous one, and TranscriptionTextCleaner removes
 * recognizer markers and repeated sentences. The rows also record side effects, such as changed
 * punctuation and split decimals, so they show what callers really get.
 */
#include "transcription/TranscriptOverlap.h"
#include "transcription/TranscriptionTextCleaner.h"

#include <QTest>

class tst_TranscriptionText : public QObject {
    Q_OBJECT
private slots:
    void removeOverlap_data();
    void removeOverlap();
    void cleanTranscriptionText_data();
    void cleanTranscriptionText();
    void removeRepeatedSentences_data();
    void removeRepeatedSentences();
};

void tst_TranscriptionText::removeOverlap_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("outcome");
    // The last three words of the previous text equal the first three of the current one, so they
    // go and the rest remains.
    QTest::newRow("three words") << "and then we went home"
                                 << "We went home and slept"
                                 << "and slept";
    // Letter case is ignored but punctuation is not: "Friday" and "friday." are different words,
    // so nothing is cut.
    QTest::newRow("full stop differs") << "we meet on Friday"
                                       << "on friday. Then we test"
                                       << "on friday. Then we test";
    QTest::newRow("case ignored") << "a b c"
                                  << "B C d"
                                  << "d";
    QTest::newRow("one word is never cut") << "a b c"
                                           << "c d"
                                           << "c d";
    QTest::newRow("all repeated") << "x y z"
                                  << "Y Z"
                                  << "";
    // With nothing to cut, the text comes back as it was, outer and double blanks included.
    QTest::newRow("no previous") << ""
                                 << "  spaced  text "
                                 << "  spaced  text ";
    QTest::newRow("spacing kept without match") << "a b"
                                                << "c  d"
                                                << "c  d";
    // Words are split at blanks, not tabs, so "b\tc" is one word and too short an overlap.
    // Splitting at the tab would match two words and leave "d".
    QTest::newRow("tab inside a word") << "a b\tc"
                                       << "b\tc d"
                                       << "b\tc d";
    // Two words would match as well, but would leave "go now".
    QTest::newRow("longest overlap wins") << "go go go"
                                          << "go go go now"
                                          << "now";
    const QString sixteen = QStringLiteral("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16");
    // The overlap here is sixteen words. Comparing at most fifteen sets w2 to w16 against w1 to
    // w15, and no shorter length fits either.
    QTest::newRow("at most fifteen words") << sixteen << sixteen + " next" << sixteen + " next";
    QTest::newRow("fifteen of sixteen")
        << sixteen << QStringLiteral("w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 next") << "next";
}

void tst_TranscriptionText::removeOverlap() {
    QFETCH(QString, previous);
    QFETCH(QString, current);
    QFETCH(QString, outcome);
    QCOMPARE(TranscriptOverlap::removeOverlap(previous, current), outcome);
}

void tst_TranscriptionText::cleanTranscriptionText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    // Text without <|...|> markers is returned as it is, even with outer blanks and a repeated
    // sentence.
    QTest::newRow("plain text untouched") << "  Hello there. Hello there!  "
                                          << "  Hello there. Hello there!  ";
    // Markers trigger the full clean-up: the repeat goes, and the question mark becomes a full
    // stop.
    QTest::newRow("framed")
        << "<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello there. Hello there! How are "
           "you?<|4.20|><|endoftext|>"
        << "Hello there. How are you.";
    // "Yes" is dropped as too short. The point in 3.5 counts as a sentence end, so the number
    // comes out in two parts.
    QTest::newRow("short sentence and decimal") << "<|0.00|> Yes. It costs 3.5 dollars"
                                                << "It costs 3. 5 dollars.";
    // 6000 seconds are 100 minutes, which leaves a [100:00] in the text, whereas the short times
    // above vanish.
    QTest::newRow("long time stays") << "<|6000.00|> Hi there"
                                     << "[100:00] Hi there.";
    QTest::newRow("inaudible") << "<|en|>[ Inaudible ] thanks"
                               << "[inaudible] thanks.";
    // A number far beyond any real time must disappear without spoiling the text after it.
    QTest::newRow("huge time") << "<|99999999999999999999999.5|> Hello world"
                               << "Hello world.";
    QTest::newRow("white space collapsed") << "<|en|>Hello\n\n  there  friend"
                                           << "Hello there friend.";
}

void tst_TranscriptionText::cleanTranscriptionText() {
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(TranscriptionTextCleaner::cleanTranscriptionText(text), cleaned);
}

void tst_TranscriptionText::removeRepeatedSentences_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outcome");
    // Sentences are compared without case or end mark, and the first spelling is kept.
    QTest::newRow("repeat, first wins") << "Good morning! good morning. Next item?"
                                        << "Good morning. Next item.";
    QTest::newRow("short dropped") << "No. Yes. Maybe so"
                                   << "Maybe so.";
    // The closing full stop is added even when no sentence is left.
    QTest::newRow("nothing kept") << "..."
                                  << ".";
}

void tst_TranscriptionText::removeRepeatedSentences() {
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    QCOMPARE(TranscriptionTextCleaner::removeRepeatedSentences(text), outcome);
}

QTEST_GUILESS_MAIN(tst_TranscriptionText)
#include "tst_TranscriptionText.moc"

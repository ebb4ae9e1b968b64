/*
 * Checks the path from a list of transcription results to the texts made of it: filtered and
 * sorted results, plain text, the JSON array, the role-tagged form and the filled notes prompt.
 * Results are built at whole seconds after one fixed time, so order and timestamps are known
 * exactly. Where a text is produced repeatedly while the list changes, each output is compared
 * with one written from the whole list at that moment. That makes the whole-list functions the
 * reference, and their own format is pinned by literal values in separate tests.
 */
#include "session/LiveTranscript.h"
#include "session/LiveTranscriptText.h"
#include "session/NotesPrompt.h"
#include "session/RecordingViewModel.h"
#include "session/StructuredTranscriptEncoder.h"

#include "platform/MediumDateFormatter.h"
#include "transcription/TranscriptionResult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

namespace {

// In UTC, so the timestamps expected in the JSON don't depend on the machine's time zone.
const QDateTime t0 = QDateTime(QDate(2025, 1, 5), QTime(14, 3, 0), Qt::UTC);

// Chunk and source have defaults, so results in one test may share chunk 0; where order matters,
// `seconds` sets them apart.
TranscriptionResult result(const QString& text, int seconds, const QString& source = "mic",
                           qint64 chunk = 0) {
    return TranscriptionResult{text, t0.addSecs(seconds), false, chunk, source, false};
}

QString structured(const QList<TranscriptionResult>& results) {
    return RecordingViewModel::encodeStructuredTranscript(results);
}

QStringList texts(const QList<TranscriptionResult>& results) {
    QStringList list;
    for (const auto& r : results)
        list.append(r.text);
    return list;
}

} // namespace

// The transcript forms and the filled notes prompt, as pure functions.
class tst_LiveTranscript : public QObject {
    Q_OBJECT
private slots:
    void silencePhrasesAreWholeTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dropped");
        // Case and surrounding blanks don't count in the comparison, but the whole text has to
        // match: "thank you so much" stays.
        QTest::newRow("capitalised with blanks") << "  Thank you.\n" << true;
        QTest::newRow("you") << "YOU" << true;
        QTest::newRow("i'm") << "I'm" << true;
        QTest::newRow("longer text") << "thank you so much" << false;
        // The text is 23 characters long with its blanks, so its raw length can't be used to rule
        // out a silence phrase.
        QTest::newRow("in many blanks") << QString(20, ' ') + "You" << true;
        // An empty text is no silence phrase and passes through the filter.
        QTest::newRow("empty") << "" << false;
    }
    void silencePhrasesAreWholeTexts() {
        QFETCH(QString, text);
        QFETCH(bool, dropped);
        const auto kept = LiveTranscript::keptInTimeOrder({result(text, 0)});
        QCOMPARE(kept.isEmpty(), dropped);
        if (!dropped)
            QCOMPARE(kept.first().text, text); // kept untrimmed
    }

    void resultsAreOrderedByTimeStably() {
        // Two results share second 10, with the system one given first. A stable sort keeps them
        // that way round; neither source nor chunk breaks the tie.
        const auto kept =
            LiveTranscript::keptInTimeOrder({result("late", 20), result("system of chunk 1", 10, "system"),
                                             result("mic of chunk 1", 10, "mic"), result("early", 0)});
        QCOMPARE(texts(kept), (QStringList{"early", "system of chunk 1", "mic of chunk 1", "late"}));
        QCOMPARE(LiveTranscript::plainText(kept, "\n\n"),
                 QStringLiteral("early\n\nsystem of chunk 1\n\nmic of chunk 1\n\nlate"));
        // The leading text is joined with the same separator as the results.
        QCOMPARE(LiveTranscript::plainText(kept, " ", "Saved text"),
                 QStringLiteral("Saved text early system of chunk 1 mic of chunk 1 late"));
    }

    void displayKeepsTheNewestThousand() {
        QList<TranscriptionResult> all;
        // Each text is its own position, so the cut can be read off the ends: of 1200 results the
        // oldest 200 go, and 201 to 1200 remain.
        for (int i = 1; i <= 1200; ++i)
            all.append(result(QString::number(i), i));
        const auto shown = LiveTranscript::displayed(LiveTranscript::keptInTimeOrder(all));
        QCOMPARE(shown.size(), 1000);
        QCOMPARE(shown.first().text, QStringLiteral("201"));
        QCOMPARE(shown.last().text, QStringLiteral("1200"));
        // The limit is for display only. The plain text still holds all 1200 results, joined by
        // 1199 separators, and so does the JSON below.
        QCOMPARE(LiveTranscript::plainText(all, "\n\n").count("\n\n"), 1199);
        QCOMPARE(QJsonDocument::fromJson(structured(all).toUtf8()).array().size(), 1200);
    }

    void structuredTextIsTheSortedArrayWithIsoDates() {
        QCOMPARE(structured({}), QStringLiteral("[]"));
        // Given out of order, to show that this call sorts by itself.
        const QString text = structured({result("second", 10, "system", 1), result("first", 0)});
        QVERIFY(text.contains('\n')); // pretty-printed
        const auto array = QJsonDocument::fromJson(text.toUtf8()).array();
        QCOMPARE(array.size(), 2);
        // The whole object is compared, so an extra or renamed key fails here as well.
        QCOMPARE(array[0].toObject(), (QJsonObject{{"text", "first"},
                                                   {"timestamp", "2025-01-05T14:03:00Z"},
                                                   {"isPartial", false},
                                                   {"chunkIndex", 0},
                                                   {"source", "mic"},
                                                   {"isEager", false}}));
        QCOMPARE(array[1].toObject().value("timestamp").toString(), QStringLiteral("2025-01-05T14:03:10Z"));
        // A QJsonObject doesn't keep the order in which keys were written, so the order has to be
        // checked in the text itself.
        const QStringList keyOrder{"\"text\"",       "\"timestamp\"", "\"isPartial\"",
                                   "\"chunkIndex\"", "\"source\"",    "\"isEager\""};
        // Starting at -1 also catches a missing first key: indexOf then returns -1, which isn't
        // greater.
        qsizetype previous = -1;
        for (const auto& key : keyOrder) {
            const auto at = text.indexOf(key);
            QVERIFY2(at > previous, qPrintable(key));
            previous = at;
        }
        const auto decoded = TranscriptionResult::decodeArray(text.toUtf8());
        QVERIFY(decoded.ok());
        QCOMPARE(texts(decoded.value()), (QStringList{"first", "second"}));
    }

    void aGrowingTranscriptIsEncodedAsAWholeOne() {
        StructuredTranscriptEncoder encoder;
        QList<TranscriptionResult> results;
        // Compared after every append, so an error at any length from one to five results shows at
        // once.
        for (int i = 0; i < 5; ++i) {
            results.append(result(QStringLiteral("words %1").arg(i), i * 10, i % 2 ? "mic" : "system", i));
            QCOMPARE(encoder.encode(results), QString::fromUtf8(TranscriptionResult::encodeArray(results)));
        }
        results[4].isEager = true; // a result replaced by another of the same chunk
        // Quotes need escaping in JSON and the accented letter is outside ASCII, so both encodings
        // must treat them alike.
        results[4].text = QStringLiteral("\"quoted\" \u00e9");
        QCOMPARE(encoder.encode(results), QString::fromUtf8(TranscriptionResult::encodeArray(results)));
        QCOMPARE(encoder.encode({}), QStringLiteral("[]"));
    }

    // Each row changes one property of the middle result and leaves its chunk and source alone.
    // "second wordz" is as long as "second words", so comparing lengths wouldn't reveal it, and 15
    // seconds still lies between the neighbours at 0 and 20.
    void aResultChangedUnderItsIdIsEncodedAfresh_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("partial");
        QTest::newRow("other text") << "other words" << 10 << false;
        QTest::newRow("text of the same length") << "second wordz" << 10 << false;
        QTest::newRow("later time") << "second words" << 15 << false;
        QTest::newRow("partial") << "second words" << 10 << true;
    }
    void aResultChangedUnderItsIdIsEncodedAfresh() {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QFETCH(bool, partial);
        StructuredTranscriptEncoder encoder;
        QList<TranscriptionResult> results{result("first words", 0, "system", 0),
                                           result("second words", 10, "mic", 1), result("third", 20, "system", 2)};
        // The output isn't needed; the call makes the later ones follow an encoding of the
        // unchanged list.
        encoder.encode(results);
        // A copy, since the result is edited in place next and its first form is put back at the
        // end.
        const auto original = results[1];
        results[1].text = text;
        results[1].timestamp = t0.addSecs(seconds);
        results[1].isPartial = partial;
        QCOMPARE(encoder.encode(results), QString::fromUtf8(TranscriptionResult::encodeArray(results)));
        results.removeAt(1); // gone for one update, then back as it first was
        QCOMPARE(encoder.encode(results), QString::fromUtf8(TranscriptionResult::encodeArray(results)));
        results.insert(1, original);
        QCOMPARE(encoder.encode(results), QString::fromUtf8(TranscriptionResult::encodeArray(results)));
    }

    void liveTextKeptUpToDateEqualsOneWrittenAfresh() {
        // The fixed seed gives the same steps on each run, so a failure can be repeated. Adding or
        // removing a random draw changes all steps after it.
        QRandomGenerator random(20250105);
        LiveTranscriptText live;
        QList<TranscriptionResult> results;
        QString leading;
        for (int step = 0; step < 600; ++step) {
            // Needs a list that isn't empty, as bounded() excludes its upper limit. The first
            // branch below ensures this by appending whenever the list is empty.
            const auto anywhere = [&] { return qsizetype(random.bounded(int(results.size()))); };
            const int operation = int(random.bounded(10));
            // About one text in forty is a lone surrogate, which isn't valid UTF-16 by itself.
            const QString text = random.bounded(40) == 0 ? QString(QChar(0xd800)) // JSON escapes it
                                                         : QStringLiteral("words %1").arg(step);
            // Four operations in ten append and one inserts, against two that remove, so the list
            // grows by about 0.3 results a step, to roughly 180 by the end.
            if (operation < 4 || results.isEmpty()) {
                results.append(result(text, step, step % 2 ? "mic" : "system", step));
            } else if (operation == 4) {
                results.last().text = text; // a final result in place of its eager one
            } else if (operation == 5) {
                results.removeLast();
            } else if (operation == 6) {
                results[anywhere()].text = text;
            } else if (operation == 7) {
                results.removeAt(anywhere());
            } else if (operation == 8) {
                // Puts a result with the newest time before an older one, so the list isn't always
                // in time order.
                results.insert(anywhere(), result(text, step, "mic", step));
            } else {
                // Switches the leading text on and off, which changes the start of the plain text
                // while the results stay the same.
                leading = leading.isEmpty() ? QStringLiteral("Saved text") : QString();
            }
            for (int twice = 0; twice < 2; ++twice) { // the second time unchanged
                live.update(results, leading);
                QCOMPARE(live.plain(), LiveTranscript::plainText(results, "\n\n", leading));
                QCOMPARE(live.structured(), StructuredTranscriptEncoder::encode(results));
            }
        }
        // After all those steps an empty update must leave nothing behind, neither results nor
        // leading text.
        live.update({}, {});
        QCOMPARE(live.plain(), QString());
        QCOMPARE(live.structured(), QStringLiteral("[]"));
    }

    void roleTaggedFormSeparatesTheSources() {
        QCOMPARE(LiveTranscript::formatTranscriptForAI({}), QString());
        // Given out of time order and returned in it. Only "system" gets the system tag, so
        // "combined" counts as the user's. Each entry ends with a blank line, the last one too.
        QCOMPARE(LiveTranscript::formatTranscriptForAI(
                     {result("Them", 10, "system"), result("Me", 0, "mic"), result("Mixed", 20, "combined")}),
                 QStringLiteral("<user>Me</user>\n\n<system>Them</system>\n\n<user>Mixed</user>\n\n"));
    }

    void promptPlaceholdersAreFilledInOrder_data() {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("userNotes");
        QTest::addColumn<QString>("expected"); // "<date>" stands for the date text
        QTest::newRow("no placeholders") << "Summarise."
                                         << "<user>x</user>\n\n"
                                         << "n"
                                         << "Summarise.";
        QTest::newRow("all five") << "{{meeting_title}}|{{date}}|{{duration}}|{{transcript}}|{{user_notes}}"
                                  << "<user>x</user>\n\n"
                                  << "notes"
                                  << "Weekly|<date>|1h 01m|<user>x</user>\n\n|notes";
        // An empty transcript is replaced by a fixed sentence, not by nothing.
        QTest::newRow("no transcript") << "T: {{transcript}}"
                                       << ""
                                       << ""
                                       << "T: " + NotesPrompt::noTranscriptSentence;
        QTest::newRow("date twice") << "{{date}} and {{date}}"
                                    << ""
                                    << ""
                                    << "<date> and <date>";
        // Shows the order of filling: the transcript goes in before the notes and the date after
        // them. A date placeholder inside a note is therefore filled, while a transcript
        // placeholder there stays as typed.
        QTest::newRow("placeholder inside a note") << "{{user_notes}}"
                                                   << ""
                                                   << "see {{date}} and {{transcript}}"
                                                   << "see <date> and {{transcript}}";
        QTest::newRow("empty template") << ""
                                        << "x"
                                        << "y"
                                        << "";
    }
    void promptPlaceholdersAreFilledInOrder() {
        QFETCH(QString, templateText);
        QFETCH(QString, transcript);
        QFETCH(QString, userNotes);
        QFETCH(QString, expected);
        // The duration is 3665.9 seconds, that is one hour, one minute and 5.9 seconds. The
        // seconds are dropped and the minutes padded, giving "1h 01m".
        const NotesPrompt::Fields fields{transcript, userNotes, "Weekly", 3665.9, t0};
        // The expected date comes from the formatter itself, so these rows check where the date
        // goes and not how it is written.
        expected.replace("<date>", MediumDateFormatter::text(t0));
        QCOMPARE(NotesPrompt::fill(templateText, fields), expected);
    }
};

QTEST_MAIN(tst_LiveTranscript)
#include "tst_LiveTranscript.moc"

/*
 * Checks which kept transcription results a new one displaces, and how a list of results becomes
 * one summary line. Results are written as short tokens such as 4-system-e, which parseResults
 * turns into records: chunk index and source together form a slot, and e or f marks an eager
 * snapshot or a final result. Each test function takes its rows from the _data function above it,
 * so a new case is a new row there.
 */
#include "RecordingManagerTestbed.h"

#include "transcription/TranscriptMerge.h"

#include <QTest>

class tst_TranscriptMerge : public QObject {
    Q_OBJECT
private slots:
    void withoutReplaced_data() {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("rest"); // "dropped": the incoming result must not be taken
        // Slot 4-system loses both its snapshot and its older final, while index 4 from mic and
        // index 3 from system stay, in their order.
        QTest::newRow("final takes both kinds of its slot") << "4-system-e 4-mic-e 4-system-f 3-system-f"
                                                            << "4-system-f"
                                                            << "4-mic-e 3-system-f";
        QTest::newRow("snapshot takes only snapshots") << "4-system-e 3-system-f 4-mic-e"
                                                       << "4-system-e"
                                                       << "3-system-f 4-mic-e";
        // A final already holds slot 4-system, so a late snapshot of it is refused rather than
        // added.
        QTest::newRow("snapshot after the final") << "4-system-f 4-mic-e"
                                                  << "4-system-e"
                                                  << "dropped";
        QTest::newRow("other source's final does not count") << "4-mic-f"
                                                             << "4-system-e"
                                                             << "4-mic-f";
        QTest::newRow("new slot keeps everything") << "5-combined-f"
                                                   << "2-combined-f"
                                                   << "5-combined-f";
        // Nothing kept gives back an empty list, which still means the incoming result is taken;
        // that differs from "dropped".
        QTest::newRow("empty list") << ""
                                    << "0-system-f"
                                    << "";
    }
    void withoutReplaced() {
        QFETCH(QString, kept);
        QFETCH(QString, incoming);
        QFETCH(QString, rest);
        const auto result =
            TranscriptMerge::withoutReplaced(parseResults(kept), parseResults(incoming).constFirst());
        // No value means the incoming result is refused. The return keeps the empty result from
        // being dereferenced below.
        if (rest == QStringLiteral("dropped")) {
            QVERIFY(!result);
            return;
        }
        QVERIFY(result);
        QCOMPARE(resultIds(*result), resultIds(parseResults(rest)));
    }

    void summary_data() {
        QTest::addColumn<QStringList>("texts"); // in arrival order, each one second older than the one before
        QTest::addColumn<QString>("summary");
        // The closing dots are there even when nothing was cut.
        QTest::newRow("none") << QStringList{} << "Summary of 0 transcriptions: ...";
        QTest::newRow("oldest first") << QStringList{"third", "second", "first"}
                                      << "Summary of 3 transcriptions: first second third...";
        // The limit counts the joined text without the prefix: 60 a, one space and 39 b make 100.
        QTest::newRow("cut at 100 characters")
            << QStringList{QString(60, 'b'), QString(60, 'a')}
            << "Summary of 2 transcriptions: " + QString(60, 'a') + " " + QString(39, 'b') + "...";
    }
    void summary() {
        QFETCH(QStringList, texts);
        QFETCH(QString, summary);
        QList<TranscriptionResult> results;
        const QDateTime start(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            auto result = makeResult(i, QStringLiteral("system"), false, texts[i]);
            // Counting back makes texts[0] the newest, so the summary has to sort or reverse to
            // put the oldest first.
            result.timestamp = start.addSecs(-i);
            results.append(result);
        }
        QCOMPARE(TranscriptMerge::summary(results), summary);
    }
};

QTEST_GUILESS_MAIN(tst_TranscriptMerge)
#include "tst_TranscriptMerge.moc"

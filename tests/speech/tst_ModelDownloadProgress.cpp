/*
 * Feeds made-up byte counts to a progress object and compares the exact list of fractions that its
 * listeners hear. The tests change the count, ask for a report and then check which steps were
 * told, held back or left out.
 */
#include "speech/ModelDownloadProgress.h"

#include <QTest>

// What the listeners of one model download hear.
class tst_ModelDownloadProgress : public QObject {
    Q_OBJECT
private slots:
    void onlyGrowsAndKeepsTheWholeForTheEnd() {
        QList<double> heard;
        ModelDownloadProgress progress([&](double value) { heard.append(value); });
        progress.setTotal(1000);
        progress.changeBy(500);
        progress.report();
        // A part thrown away to be fetched again: the bar never moves back.
        progress.changeBy(-500);
        progress.report();
        // 400 of 1000 bytes is 0.4, below the 0.5 already told, so this report adds nothing to the
        // list.
        progress.changeBy(400);
        progress.report();
        // All 1000 bytes are counted now, yet 0.999 is told: 1.0 is kept for complete().
        progress.changeBy(600);
        progress.report();
        QCOMPARE(heard, (QList<double>{0.5, 0.999}));
        progress.complete();
        QCOMPARE(heard.last(), 1.0);
    }

    void stepsUnderAThousandthAreNotTold() {
        QList<double> heard;
        ModelDownloadProgress progress([&](double value) { heard.append(value); });
        progress.setTotal(1000000);
        progress.report();
        // 999 of 1000000 is 0.000999, less than a thousandth above the 0.0 already heard; one more
        // byte makes it 0.001.
        progress.changeBy(999);
        progress.report();
        progress.changeBy(1);
        progress.report();
        QCOMPARE(heard, (QList<double>{0.0, 0.001}));
    }

    void emptyModelReportsNothingDone() {
        QList<double> heard;
        ModelDownloadProgress progress([&](double value) { heard.append(value); });
        // No total was set, so the fraction has to come out as 0.0 without a division by zero.
        progress.report();
        QCOMPARE(heard, QList<double>{0.0});
    }

    void lateListenerHearsTheFractionReachedAndWhatFollows() {
        QList<double> first;
        QList<double> late;
        QList<double> early;
        ModelDownloadProgress progress([&](double value) { first.append(value); });
        progress.add([&](double value) { early.append(value); });
        QVERIFY(early.isEmpty());
        progress.setTotal(4);
        progress.changeBy(1);
        progress.report();
        progress.add([&](double value) { late.append(value); });
        progress.changeBy(1);
        progress.report();
        progress.complete();
        QCOMPARE(first, (QList<double>{0.25, 0.5, 1.0}));
        QCOMPARE(early, first);
        QCOMPARE(late, (QList<double>{0.25, 0.5, 1.0}));
    }
};

QTEST_GUILESS_MAIN(tst_ModelDownloadProgress)
#include "tst_ModelDownloadProgress.moc"

/*
 * Checks the status card shown while AI notes are made, from its text rule up to its moving dots.
 * The table rows call the static progressDisplayText() with a text and a dot count and need no
 * widget. The cycle test shows a real card, because the dots only move while it is visible, and
 * polls dotCount() through a full round before hiding it. The last test replaces both texts on a
 * live card.
 */
#include "ui/meeting/AIGenerationStatusView.h"

#include <QElapsedTimer>
#include <QTest>

class tst_AIGenerationStatusView : public QObject {
    Q_OBJECT
private slots:
    void progressText_data() {
        QTest::addColumn<QString>("progress");
        QTest::addColumn<int>("dots");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own dots replaced") << "Preparing notes..." << 0 << "Preparing notes";
        QTest::newRow("three cycling dots") << "Preparing notes..." << 3 << "Preparing notes...";
        QTest::newRow("ellipsis character") << QString("Generating title\u2026") << 2 << "Generating title..";
        // Dots inside the text go as well: "Step...one..." loses all six and becomes "Stepone",
        // then the single counted dot is added.
        QTest::newRow("dots in the middle") << "Step...one..." << 1 << "Stepone.";
        QTest::newRow("empty") << "" << 3 << "...";
        QTest::newRow("no dots of its own") << "Initializing AI" << 1 << "Initializing AI.";
    }
    void progressText() {
        QFETCH(QString, progress);
        QFETCH(int, dots);
        QFETCH(QString, shown);
        QCOMPARE(AIGenerationStatusView::progressDisplayText(progress, dots), shown);
    }

    void dotsCycleWhileShown() {
        AIGenerationStatusView card(QStringLiteral("AI is thinking"), QStringLiteral("Initializing AI..."));
        QCOMPARE(card.dotCount(), 0);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QElapsedTimer clock;
        // The clock starts after the window is exposed, when part of the first tick may already
        // have passed, so the bound below is three ticks (1200 ms) and not four.
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(card.dotCount(), 1, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(card.dotCount(), 3, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(card.dotCount(), 0, 2000);
        // Four ticks of 0.4 s make the cycle.
        QVERIFY(clock.elapsed() >= 1200);
        card.hide();
        const int stopped = card.dotCount();
        // Two ticks' time: a stopped cycle stays where it is.
        QTest::qWait(900);
        QCOMPARE(card.dotCount(), stopped);
    }

    void textsFollowTheHost() {
        AIGenerationStatusView card(QStringLiteral("Finalizing transcript"), QStringLiteral("Preparing notes..."));
        card.setTexts(QStringLiteral("AI is thinking"), QStringLiteral("Generating title..."));
        QCOMPARE(card.title(), QStringLiteral("AI is thinking"));
        QCOMPARE(card.progress(), QStringLiteral("Generating title..."));
    }
};

QTEST_MAIN(tst_AIGenerationStatusView)
#include "tst_AIGenerationStatusView.moc"

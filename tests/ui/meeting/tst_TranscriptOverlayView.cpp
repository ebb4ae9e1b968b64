/*
 * Drives the live transcript overlay in real windows and checks what it shows, copies and scrolls
 * to. The scrolling tests begin with open(), which returns once the first scroll to the end is
 * over; they then hand in a longer or a shifted list of results and look at the scroll bar, the
 * Latest button and the text. The row tests update one list step by step and compare it with a
 * list filled once. The popup test wraps the overlay and places it beside a button at different
 * heights.
 */
#include "platform/Pasteboard.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"
#include "transcription/TranscriptionResult.h"
#include "ui/components/AppButton.h"
#include "ui/meeting/EmptyContentView.h"
#include "ui/meeting/TranscriptEntries.h"
#include "ui/meeting/TranscriptOverlayView.h"
#include "ui/meeting/TranscriptOverlayList.h"
#include "ui/meeting/TranscriptOverlayPopup.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

namespace {

const QDateTime meetingStart(QDate(2024, 5, 14), QTime(14, 0), Qt::UTC);

// `count` results from `first` on, 5 s apart, the sources taking turns so
// that each result is a row of its own.
QList<TranscriptionResult> results(int count, int first = 0) {
    // Text, time, index and source depend on i alone, so results(10, 1) is results(11) without its
    // oldest. Lists from different calls therefore overlap exactly, which the tests use to add
    // results at the end or drop them at the front.
    QList<TranscriptionResult> list;
    for (int i = first; i < first + count; ++i)
        list.append(
            {QStringLiteral("Sentence number %1 of the meeting, long enough to wrap onto a second line "
                            "in the overlay.")
                 .arg(i),
             meetingStart.addSecs(5 * i), false, i, i % 2 ? QStringLiteral("system") : QStringLiteral("mic"),
             false});
    return list;
}

TranscriptOverlayView::Content content(const QList<TranscriptionResult>& shown,
                                   const QString& transcript = "Text") {
    // The same list serves as the results shown and the results kept; only the copy test needs the
    // two to differ. The default transcript is not blank, so the list appears whenever there are
    // results.
    return {transcript, shown, shown};
}

// The rows as a list made once from the same results shows them.
QString rebuilt(const QList<TranscriptEntry>& entries) {
    // A list without any history: whatever updates in place do, the text must come out as it does
    // here.
    TranscriptOverlayList fresh;
    fresh.showEntries(entries);
    return fresh.toPlainText();
}

} // namespace

// The live transcript overlay: its empty state, copy, the rows it keeps in
// step with the results, and how it follows the end of the list.
class tst_TranscriptOverlayView : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryHome> m_home;
    // Declared before the overlay, which uses its timers: members are destroyed in reverse order,
    // so the clock outlives the overlay.
    ManualClock clock;
    std::unique_ptr<TranscriptOverlayView> overlay;

    // Needs an overlay, so it may be called only after open().
    QScrollBar& scrollBar() const { return *overlay->list().verticalScrollBar(); }

    // Opens the overlay with `shown` and waits for its first scroll to the end.
    void open(const QList<TranscriptionResult>& shown) {
        // Content is set before the window is shown, so the first showing already has rows to
        // scroll to.
        overlay = std::make_unique<TranscriptOverlayView>(Pasteboard::general(), nullptr, clock.timers());
        overlay->setContent(content(shown));
        overlay->show();
        QVERIFY(QTest::qWaitForWindowExposed(overlay.get()));
        // The scroll to the end after the first showing is behind the test, so
        // it cannot move the list while a test scrolls it.
        QTRY_COMPARE(clock.pendingCount(), 1);
        // The timer must be pending before the clock moves on; one set afterwards would still be
        // waiting.
        clock.advance(std::chrono::milliseconds(200));
        QTRY_VERIFY(overlay->list().isAtEnd());
        // Being at the end is not enough: an animation still running could move the bar after the
        // test has set it.
        QTRY_VERIFY(!overlay->list().isScrollAnimating());
    }

    // Scrolls to the top as the user does, with the scroll bar.
    void scrollToTop() {
        // triggerAction() also emits actionTriggered(), as a user's step on the bar does;
        // setValue() alone would not.
        scrollBar().triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(scrollBar().value(), 0);
    }

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }
    // Runs after each test function and each data row, also after a failed one, so no overlay or
    // scroll position is carried over.
    void cleanup() { overlay.reset(); }

    void theTranscriptDecidesTheEmptyState_data() {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<bool>("withResults");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shows");
        // Here the transcript is the text that says there is none, and it counts as empty with or
        // without results.
        QTest::newRow("nothing yet") << "No transcript available" << false << "Waiting"
                                     << "empty";
        QTest::newRow("results, no text yet") << "No transcript available" << true << "Waiting"
                                              << "empty";
        // Whitespace alone is empty too, even though three results are there to be listed.
        QTest::newRow("blanks and line breaks") << " \n\t\n " << true << "Waiting"
                                                << "empty";
        QTest::newRow("the stand-in after a blank") << " No transcript available" << false << "Live"
                                                    << "plain";
        QTest::newRow("text without results") << "We start at nine." << false << "Live"
                                              << "plain";
        QTest::newRow("text with results") << "We start at nine." << true << "Live"
                                           << "list";
    }
    void theTranscriptDecidesTheEmptyState() {
        QFETCH(QString, transcript);
        QFETCH(bool, withResults);
        QFETCH(QString, status);
        QFETCH(QString, shows);
        TranscriptOverlayView view(Pasteboard::general());
        view.setContent(content(withResults ? results(3) : QList<TranscriptionResult>(), transcript));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const bool empty = shows == "empty";
        QCOMPARE(view.transcriptStatus(), status);
        QCOMPARE(view.statusLabel().text(), status);
        QCOMPARE(view.hintLabel().isVisible(), empty);
        QCOMPARE(view.hintLabel().text(), QStringLiteral("Transcript appears once speech is detected"));
        QCOMPARE(view.copyButton().isVisible(), !empty);
        QVERIFY(!view.latestButton().isVisible());
        // The branches are pointers to different widget classes, so they are cast to QWidget for
        // the conditional to have one type.
        QWidget* expected = empty             ? static_cast<QWidget*>(&view.emptyContent())
                            : shows == "list" ? static_cast<QWidget*>(&view.list())
                                              : &view.plainText();
        QCOMPARE(view.currentBoxContent(), expected);
        QCOMPARE(view.emptyContent().title().text(), QStringLiteral("No transcript"));
        QCOMPARE(view.emptyContent().description().text(), QStringLiteral("Waiting for speech..."));
        if (shows == "plain")
            QCOMPARE(view.plainText().toPlainText(), transcript);
        QCOMPARE(view.copyButton().toolTip(), QStringLiteral("Copy transcript"));
        QCOMPARE(view.doneButton().text(), QStringLiteral("Done"));
        QCOMPARE(view.width(), 420);
    }

    void copyExportsEveryKeptResult() {
        TranscriptOverlayView view(Pasteboard::general());
        // Shown: the newest results; kept: the whole meeting.
        const QList<TranscriptionResult> all = results(1200);
        // all.mid(200) leaves results 200 to 1199, the newest 1000, for the list. The copy must
        // still begin with sentence 0, which only the kept results hold.
        view.setContent({QStringLiteral("Text"), all.mid(200), all});
        Pasteboard::general().setString(QStringLiteral("before"));
        QTest::mouseClick(&view.copyButton(), Qt::LeftButton);
        const QString copied = Pasteboard::general().string();
        QCOMPARE(copied, TranscriptEntries::copyableTranscriptText(all));
        QVERIFY(copied.startsWith(
            QStringLiteral("SESSION TRANSCRIPT\n====================\n\n\nMIC AUDIO [00:00]:\n"
                           "    Sentence number 0 of")));
    }

    void copyWithoutResultsTakesThePlainTranscript() {
        TranscriptOverlayView view(Pasteboard::general());
        // With no results the copy takes the transcript itself, so the two leading blanks and the
        // final line break have to survive.
        view.setContent(content({}, QStringLiteral("  Only text, as it came.\n")));
        view.copyTranscript();
        QCOMPARE(Pasteboard::general().string(), QStringLiteral("  Only text, as it came.\n"));
    }

    void rowsFollowTheResultsAsAListMadeAfreshShowsThem_data() {
        // Each step is a full set of results given to the same list, so what matters is the way
        // from one step to the next, not just the last state.
        QTest::addColumn<QList<QList<TranscriptionResult>>>("steps");
        const QList<TranscriptionResult> ten = results(10);
        // With one source, all results group into a single row, so adding or removing results
        // changes the texts inside that row instead of the number of rows.
        QList<TranscriptionResult> sameSource = ten;
        for (auto& result : sameSource)
            result.source = QStringLiteral("mic");
        QList<TranscriptionResult> eager = ten;
        // Result 9 is from the system as well, but final, so the eager one is an eleventh row.
        // Once final it joins the row of result 9, and the list goes from eleven rows back to ten.
        eager.append({QStringLiteral("Still speaking"), meetingStart.addSecs(50), false, 10, "system", true});
        QList<TranscriptionResult> final = ten;
        final.append(
            {QStringLiteral("Done speaking."), meetingStart.addSecs(50), false, 10, "system", false});
        QList<TranscriptionResult> lineBreak = ten;
        lineBreak[3].text = QStringLiteral("first line\nsecond line");
        QList<TranscriptionResult> blank = ten;
        // Result 4 is from the microphone, between two system results. Blank, it drops out and
        // results 3 and 5 join, so ten rows become eight.
        blank[4].text = QStringLiteral("   ");
        QTest::newRow("one at a time")
            << QList<QList<TranscriptionResult>>{results(1), results(2), results(3)};
        // The first moves share rows with the step before; the last does not: results 4 to 13 give
        // way to 30 to 39, and every row is replaced.
        QTest::newRow("the oldest leave at the cap")
            << QList<QList<TranscriptionResult>>{ten, results(10, 1), results(10, 4), results(10, 30)};
        QTest::newRow("the last row grows")
            << QList<QList<TranscriptionResult>>{sameSource.mid(0, 3), sameSource};
        // Losing its first two texts also moves the row's start from 0 s to 10 s, so its time
        // changes along with its text. The last step then splits it into five rows.
        QTest::newRow("the first row shrinks")
            << QList<QList<TranscriptionResult>>{sameSource, sameSource.mid(2), ten.mid(5)};
        QTest::newRow("an eager result becomes final") << QList<QList<TranscriptionResult>>{eager, final};
        QTest::newRow("line breaks and blanks")
            << QList<QList<TranscriptionResult>>{ten, lineBreak, blank, ten};
        QTest::newRow("all gone and back") << QList<QList<TranscriptionResult>>{ten, {}, results(2, 7)};
        // Sorted, these are results 0, 5 and 9. The last two are both from the system, so two rows
        // remain of the ten.
        QTest::newRow("out of order")
            << QList<QList<TranscriptionResult>>{ten, QList<TranscriptionResult>{ten[9], ten[0], ten[5]}};
    }
    void rowsFollowTheResultsAsAListMadeAfreshShowsThem() {
        QFETCH(QList<QList<TranscriptionResult>>, steps);
        TranscriptOverlayList list;
        for (const auto& step : steps) {
            const auto entries = TranscriptEntries::groupedEntries(step);
            list.showEntries(entries);
            QCOMPARE(list.entries(), entries);
            QCOMPARE(list.toPlainText(), rebuilt(entries));
            // A row takes three text blocks, so ten rows make 30. A line break inside a result
            // must not add one, and an empty document still has a single block.
            QCOMPARE(list.document()->blockCount(), entries.isEmpty() ? 1 : 3 * entries.size());
        }
    }

    void atTheEndNewResultsKeepItThere() {
        open(results(20));
        // Each new result is added only after the scroll for the one before has settled, so each
        // has to start following anew.
        for (int count = 21; count <= 25; ++count) {
            overlay->setContent(content(results(count)));
            QTRY_VERIFY(overlay->list().isAtEnd() && !overlay->list().isScrollAnimating());
            QVERIFY(overlay->isAutoScrolling());
            QVERIFY(!overlay->latestButton().isVisible());
        }
    }

    void scrolledAwayANewResultShowsLatestWhichTakesItBack() {
        open(results(20));
        scrollToTop();
        // Leaving the end stops the following at once, before any new result arrives.
        QVERIFY(!overlay->isAutoScrolling());
        // Scrolling alone brings nothing up.
        QVERIFY(!overlay->showScrollButton());
        QVERIFY(!overlay->latestButton().isVisible());

        overlay->setContent(content(results(21)));
        QVERIFY(overlay->showScrollButton());
        QVERIFY(overlay->latestButton().isVisible());
        // Time for a scroll the new result must not cause.
        QTest::qWait(100);
        QCOMPARE(scrollBar().value(), 0);

        // The click hides the button and resumes following at once; the scroll itself may take a
        // while, so its end is waited for.
        QTest::mouseClick(&overlay->latestButton(), Qt::LeftButton);
        QVERIFY(!overlay->latestButton().isVisible());
        QVERIFY(overlay->isAutoScrolling());
        QTRY_VERIFY(overlay->list().isAtEnd() && !overlay->list().isScrollAnimating());
        QVERIFY(!overlay->latestButton().isVisible());
    }

    void scrollingBackToTheEndHidesLatestAndFollowsAgain() {
        open(results(20));
        scrollToTop();
        overlay->setContent(content(results(21)));
        QVERIFY(overlay->latestButton().isVisible());
        // Reaching the end by hand has the same effect as the Latest button, which the next result
        // then proves by being scrolled to.
        scrollBar().triggerAction(QAbstractSlider::SliderToMaximum);
        QVERIFY(!overlay->latestButton().isVisible());
        QVERIFY(overlay->isAutoScrolling());
        overlay->setContent(content(results(22)));
        QTRY_VERIFY(overlay->list().isAtEnd() && !overlay->list().isScrollAnimating());
        QVERIFY(!overlay->latestButton().isVisible());
    }

    void contentShorterThanTheBoxNeverLeavesTheEnd() {
        // Two rows fit into the box, so the scroll range is empty and the top is also the end.
        // Going to the top must not count as leaving it.
        open(results(2));
        scrollToTop();
        QVERIFY(overlay->isAutoScrolling());
        overlay->setContent(content(results(3)));
        QVERIFY(!overlay->latestButton().isVisible());
    }

    void atTheCapRowsChangeInPlaceWithoutScrollOrLatest() {
        open(results(20));
        scrollToTop();
        overlay->list().verticalScrollBar()->setValue(6);
        const QString topRow = overlay->list().document()->findBlockByLineNumber(6).text();
        // As many results as before, the oldest gone: the rows in view stay.
        overlay->setContent(content(results(20, 1)));
        // Time for a scroll the change must not cause.
        QTest::qWait(100);
        QVERIFY(!overlay->latestButton().isVisible());
        // Lines were removed above the view, so the bar's value may change; what must stay is the
        // text at the top.
        QCOMPARE(overlay->list().document()->findBlockByLineNumber(scrollBar().value()).text(), topRow);
        QCOMPARE(overlay->list().toPlainText(), rebuilt(TranscriptEntries::groupedEntries(results(20, 1))));
    }

    void atTheCapWhileFollowingTheListStaysAtTheEnd() {
        open(results(20));
        // The number of results stays at 20, so following must not depend on the list getting
        // longer.
        overlay->setContent(content(results(20, 1)));
        QVERIFY(overlay->list().isAtEnd());
        QVERIFY(overlay->isAutoScrolling());
    }

    void newResultsKeepTheSelectionAndTheRowsInView() {
        open(results(20));
        scrollToTop();
        QTextCursor selection = overlay->list().textCursor();
        // With three blocks to a row, block 7 = 3 * 2 + 1 is the second block of the third row,
        // the one with its text. The 15 characters selected from its start are "Sentence number".
        const QTextBlock third = overlay->list().document()->findBlockByNumber(7);
        selection.setPosition(third.position());
        selection.setPosition(third.position() + 15, QTextCursor::KeepAnchor);
        overlay->list().setTextCursor(selection);
        const QString selected = overlay->list().textCursor().selectedText();
        QCOMPARE(selected, QStringLiteral("Sentence number"));
        const int position = scrollBar().value();

        // Two rows are added below, so neither the selection nor the bar has a reason to move.
        overlay->setContent(content(results(22)));
        QCOMPARE(overlay->list().textCursor().selectedText(), selected);
        QCOMPARE(scrollBar().value(), position);
        // The first row leaves: the selected row and the view stay on the same text.
        overlay->setContent(content(results(21, 1)));
        QCOMPARE(overlay->list().textCursor().selectedText(), selected);
        // The handle stays with its block, not with a number: when the first row goes, the block
        // moves from 7 to 4, and the selection must still be in it.
        QCOMPARE(overlay->list().textCursor().block().text(), third.text());
    }

    void doneAsksToClose() {
        open(results(3));
        QSignalSpy done(overlay.get(), &TranscriptOverlayView::doneClicked);
        QTest::mouseClick(&overlay->doneButton(), Qt::LeftButton);
        QCOMPARE(done.size(), 1);
    }

    // Opened from a button at a height on the screen: wholly on the screen,
    // clear of the button's row, and below it only with room for all of it.
    void thePopupLiesWhollyOnScreenBesideItsButton_data() {
        QTest::addColumn<double>("at"); // the button's height on the screen, from its top
        QTest::addColumn<bool>("upward");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("near the top") << 0.05 << false << false;
        QTest::newRow("near the bottom") << 0.9 << true << false;
        // On a screen 1000 high with an overlay of 600, the button spans about 450 to 480. That
        // leaves 450 above and 520 below, too little on either side, so the popup opens upward and
        // is shortened, although there is more room below.
        QTest::newRow("halfway, with room for neither") << 0.45 << true << true;
    }
    void thePopupLiesWhollyOnScreenBesideItsButton() {
        QFETCH(double, at);
        QFETCH(bool, upward);
        QFETCH(bool, shortened);
        QWidget button;
        const QRect screen = button.screen()->availableGeometry();
        auto* shown = new TranscriptOverlayView(Pasteboard::general(), nullptr, clock.timers());
        shown->setContent(content(results(30)));
        // Taken before the popup exists, as the full height against which shortening is measured.
        // The check after it keeps the three cases valid: over half the screen, so the middle
        // button has room on neither side, and under four fifths, so one near an edge has room on
        // the other.
        const int fullHeight = shown->sizeHint().height();
        // Room above or below for the overlay at its full height, or for neither.
        QVERIFY2(fullHeight > screen.height() / 2 && fullHeight < screen.height() * 4 / 5, qPrintable(QStringLiteral("%1 on %2").arg(fullHeight).arg(screen.height())));
        button.setGeometry(screen.center().x(), screen.top() + int(screen.height() * at), 30, 30);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        TranscriptOverlayPopup popup(shown, button);
        // Placed before it is shown, from the button's position, so the button must already be on
        // screen.
        popup.place();
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        const QRect area = popup.geometry();
        const QRect anchor = button.geometry();
        QVERIFY2(screen.contains(area), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y())
                                                       .arg(area.width()).arg(area.height())));
        QCOMPARE(popup.opensUpward(), upward);
        // QRect's bottom() is the last row inside the rectangle, so the strict comparison means
        // that popup and button share no row of pixels.
        QVERIFY(upward ? area.bottom() < anchor.top() : area.top() > anchor.bottom());
        QCOMPARE(shown->height() < fullHeight, shortened);
        // Shortened, it keeps the header, some of the list and Done.
        const QWidget& done = shown->doneButton();
        // The button's corner is mapped to screen coordinates, because the popup's geometry is in
        // those and the button's own is relative to its parent.
        QVERIFY(area.contains(QRect(done.mapToGlobal(QPoint(0, 0)), done.size())));
        QVERIFY(shown->list().isVisible() && shown->list().height() >= 3 * shown->list().fontMetrics().lineSpacing());
    }
};

QTEST_MAIN(tst_TranscriptOverlayView)
#include "tst_TranscriptOverlayView.moc"

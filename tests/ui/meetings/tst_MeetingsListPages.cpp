/*
 * Checks the stacked pages of the meetings list in two steps: the choice of a page from five
 * flags, and what showContent then makes visible for a given page. The choice is tested through a
 * static call without widgets; the other tests build their own pages over a model and find the
 * inner widgets by object name. Most widget tests share the fixture's unfilled model, while the
 * selection test brings its own because it fills it.
 */
#include "ui/meetings/MeetingRowsView.h"
#include "ui/meetings/MeetingsListModel.h"
#include "ui/meetings/MeetingsListPages.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

// Lets Content travel through QVariant, which the data tables and QFETCH rely on. It has to stand
// at global scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(MeetingsListPages::Content)

using Content = MeetingsListPages::Content;

// The meetings list's contents: which page is shown, the spinner over the
// rows and the empty state of a store that can't be read.
class tst_MeetingsListPages : public QObject {
    Q_OBJECT
    MeetingsListModel model;

    static QString emptyTitle(const MeetingsListPages& pages) {
        return pages.findChild<QLabel*>(QStringLiteral("emptyStateTitle"))->text();
    }

private slots:
    void contentChoice_data() {
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<bool>("hasLoaded");
        QTest::addColumn<bool>("hasMeetings");
        QTest::addColumn<bool>("hasVisibleNotes");
        QTest::addColumn<bool>("isSearchActive");
        QTest::addColumn<Content>("content");
        QTest::newRow("first load") << true << false << false << false << false << Content::loading;
        // Once something has loaded, isLoading no longer picks the loading page, so the rows stay
        // in place during a reload.
        QTest::newRow("reload over a list") << true << true << true << true << false << Content::list;
        QTest::newRow("nothing stored") << false << true << false << false << false << Content::empty;
        // An empty store outranks an active search: with hasLoaded true and hasMeetings false the
        // search flag changes nothing.
        QTest::newRow("nothing stored while searching") << false << true << false << false << true << Content::empty;
        QTest::newRow("listed") << false << true << true << true << false << Content::list;
        QTest::newRow("search without hits") << false << true << true << false << true << Content::noResults;
        QTest::newRow("before the first load") << false << false << false << false << false << Content::blank;
        // Differs from the row above by isSearchActive alone, which turns blank into noResults.
        QTest::newRow("after a failed first load") << false << false << false << false << true << Content::noResults;
    }
    void contentChoice() {
        QFETCH(bool, isLoading);
        QFETCH(bool, hasLoaded);
        QFETCH(bool, hasMeetings);
        QFETCH(bool, hasVisibleNotes);
        QFETCH(bool, isSearchActive);
        QFETCH(Content, content);
        QCOMPARE(MeetingsListPages::chooseContent(isLoading, hasLoaded, hasMeetings, hasVisibleNotes,
                                                  isSearchActive),
                 content);
    }

    void showContent_data() {
        QTest::addColumn<Content>("content");
        QTest::addColumn<bool>("rowsShown");
        QTest::addColumn<bool>("emptyShown");
        QTest::newRow("loading") << Content::loading << false << false;
        QTest::newRow("empty") << Content::empty << false << true;
        QTest::newRow("list") << Content::list << true << false;
        QTest::newRow("no results") << Content::noResults << false << false;
        QTest::newRow("blank") << Content::blank << false << false;
    }
    void showContent() {
        QFETCH(Content, content);
        QFETCH(bool, rowsShown);
        QFETCH(bool, emptyShown);
        MeetingsListPages pages(model, [] {});
        pages.resize(600, 400);
        // isVisible() is true only when the ancestors are shown too, so without this call the
        // visibility checks below would read false for the pages that should pass.
        pages.show();
        pages.showContent(content, false, false);
        // The enum values double as page indices, so reordering Content means reordering the pages
        // as well.
        QCOMPARE(pages.currentIndex(), int(content));
        QCOMPARE(pages.rows().isVisible(), rowsShown);
        QCOMPARE(pages.findChild<QWidget*>(QStringLiteral("emptyState"))->isVisible(), emptyShown);
    }

    void spinnerOverTheRowsWhileBusy() {
        MeetingsListPages pages(model, [] {});
        pages.resize(600, 400);
        pages.show();
        auto* overlay = pages.findChild<QWidget*>(QStringLiteral("loadingOverlay"));
        QVERIFY(!overlay->isVisible());
        pages.showContent(Content::list, false, true);
        QVERIFY(overlay->isVisible());
        // The page stays the same here and just the last argument changes, so showContent must
        // update the overlay even when there is no page to switch.
        pages.showContent(Content::list, false, false);
        QVERIFY(!overlay->isVisible());
    }

    void emptyStateSaysWhenTheStoreCannotBeRead() {
        MeetingsListPages pages(model, [] {});
        pages.showContent(Content::empty, true, false);
        QCOMPARE(emptyTitle(pages), QStringLiteral("Meetings Can't Be Read"));
        // Going from unreadable back to readable on the same object shows that the title is set
        // anew on each call and does not stick.
        pages.showContent(Content::empty, false, false);
        QCOMPARE(emptyTitle(pages), QStringLiteral("No Meetings Yet"));
    }

    void startNewMeetingButtonRunsTheGivenAction() {
        // Declared before the pages because their callback holds a reference to it.
        int started = 0;
        MeetingsListPages pages(model, [&started] { ++started; });
        pages.show();
        pages.showContent(Content::empty, false, false);
        auto* button = pages.findChild<QAbstractButton*>(QStringLiteral("startNewMeetingButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(started, 1);
    }

    // The rows' own selection, which a screen reader reads, follows the
    // model's: meetings of two days are one run, and the day between is never selected.
    void theRowsSelectionSpansDaysWithoutTheirHeaders() {
        Note today;
        Note yesterday;
        today.createdAt = QDateTime::currentDateTime();
        yesterday.createdAt = today.createdAt.addDays(-1);
        MeetingsListModel days;
        MeetingsListPages pages(days, [] {});
        // Gives four rows: header 0, today 1, header 2, yesterday 3. The pages already exist, so
        // the view has to follow the model's change.
        days.showDayGroups({today, yesterday});
        days.setSelectedIds({today.id, yesterday.id});
        QItemSelectionModel& selection = *pages.rows().selectionModel();
        // selection() counts ranges, not rows. The single range runs from row 1 to row 3 and so
        // covers header 2, yet isSelected() leaves out a row that is not selectable.
        QCOMPARE(selection.selection().size(), 1);
        QList<int> selected;
        for (int row = 0; row < days.rowCount(); ++row) {
            if (selection.isSelected(days.index(row)))
                selected.append(row);
        }
        QCOMPARE(selected, QList<int>({1, 3}));
        days.setSelectedIds({yesterday.id});
        QCOMPARE(selection.selectedIndexes(), QModelIndexList{days.index(3)});
    }
};

QTEST_MAIN(tst_MeetingsListPages)
#include "tst_MeetingsListPages.moc"

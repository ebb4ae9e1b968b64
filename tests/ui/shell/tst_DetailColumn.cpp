/*
 * Checks when the detail column makes a screen and how often. Column joins a NavigationState to a
 * DetailColumn whose factory notes each tab it is asked for, so `made` gives order and count,
 * while a label with the tab's raw value tells which screen is up. The tests differ in whether a
 * tab is chosen before the event loop turns.
 */
#include "ui/shell/DetailColumn.h"

#include <QLabel>
#include <QTest>

using Tab = Sidebar::NavigationItem;

Q_DECLARE_METATYPE(Sidebar::NavigationItem)

// The detail column makes its first screen on the turn after its first
// showing; a tab chosen before then is the one shown, made once.
class tst_DetailColumn : public QObject {
    Q_OBJECT
private:
    // The order of the members matters: the column is given navigation and its factory writes to
    // `made`, so both are built before it and destroyed after it.
    struct Column {
        NavigationState navigation;
        QList<Tab> made;
        DetailColumn column{navigation, [this](Tab tab, QWidget* parent) {
                                made << tab;
                                return new QLabel(Sidebar::rawValue(tab), parent);
                            }};
    };
    // Empty while there is no screen, so a test can poll it.
    static QString shownText(const DetailColumn& column) {
        auto* label = qobject_cast<QLabel*>(column.currentScreen());
        return label ? label->text() : QString();
    }

private slots:
    void theFirstScreenComesOnTheTurnAfterTheFirstShowing() {
        Column c;
        QCoreApplication::processEvents();
        QVERIFY(c.made.isEmpty());
        c.column.show();
        // No events have run since show(), so a screen made inside it would be caught here.
        QVERIFY(c.made.isEmpty());
        QTRY_COMPARE(shownText(c.column), Sidebar::rawValue(Tab::meetings));
        QCoreApplication::processEvents();
        QCOMPARE(c.made, QList<Tab>{Tab::meetings});
    }

    void aTabChosenBeforeTheFirstScreenIsMadeAtOnceAndKept_data() {
        QTest::addColumn<Tab>("chosen");
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("settings, before the showing") << Tab::settings << false;
        QTest::newRow("settings, between the showing and its turn") << Tab::settings << true;
        // Meetings is what the column shows by default, so this row chooses the tab already
        // selected and still expects its screen at once.
        QTest::newRow("meetings again, between the showing and its turn") << Tab::meetings << true;
    }
    void aTabChosenBeforeTheFirstScreenIsMadeAtOnceAndKept() {
        QFETCH(Tab, chosen);
        QFETCH(bool, shownFirst);
        Column c;
        if (shownFirst)
            c.column.show();
        c.navigation.selectedSidebarItem = chosen;
        QCOMPARE(shownText(c.column), Sidebar::rawValue(chosen));
        QWidget* screen = c.column.currentScreen();
        c.column.show();
        // Gives the turn put off by the showing its chance: it must neither replace the screen nor
        // make a second one.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(c.column.currentScreen(), screen);
        QCOMPARE(c.made, QList<Tab>{chosen});
    }
};

QTEST_MAIN(tst_DetailColumn)
#include "tst_DetailColumn.moc"

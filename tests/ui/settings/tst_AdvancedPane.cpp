/*
 * Checks the update section of the advanced pane: its texts, its two linked switches and the check
 * button. Clicks go from the pane through the update manager to a fake updater, whose plain fields
 * the tests read back or set to play the updater's part. The local show() puts the updater's flags
 * in place after the screen exists and then shows the screen again, so each test starts from a
 * known pair of switches. ShownSettings owns the testbed, and cleanup() drops it after each test.
 */
#include "ui/settings/AdvancedPane.h"

#include "ShownSettings.h"

#include "ai/StoredCredentials.h"
#include "ui/settings/SettingsToggle.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The advanced pane in the settings screen, shown offscreen over the real
// update manager and an updater the test drives.
class tst_AdvancedPane : public QObject {
    Q_OBJECT
private:
    // Its testbed exists only between show() and cleanup(), so the accessors below may be used
    // only in that span.
    ShownSettings m_screen;

    SettingsToggle* checks() { return m_screen.child<SettingsToggle>("automaticChecksToggle"); }
    SettingsToggle* downloads() { return m_screen.child<SettingsToggle>("automaticDownloadsToggle"); }
    QPushButton* checkButton() { return m_screen.child<QPushButton>("checkForUpdatesButton"); }
    FakeUpdater& updater() { return *m_screen.bed->updater; }

    void show(bool automaticChecks, bool automaticDownloads) {
        // This comes first because it creates the updater whose flags are set next.
        m_screen.show(SettingsPane::advanced);
        // Set behind the manager's back, as the updater's own stored flags would be.
        updater().checks = automaticChecks;
        updater().downloads = automaticDownloads;
        // Showing the screen again reads them.
        m_screen.view().hide();
        m_screen.view().show();
        runPostedWork();
    }

private slots:
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
    }

    void cleanup() { m_screen.bed.reset(); }

    void theSectionShowsVersionAndLastCheck() {
        show(true, false);
        QCOMPARE(m_screen.child<QLabel>("versionValue")->text(), QStringLiteral("1.4.2"));
        QCOMPARE(m_screen.child<QLabel>("lastCheckedValue")->text(), QStringLiteral("Never"));
        QCOMPARE(checkButton()->text(), QStringLiteral("Check for Updates"));
        QVERIFY(checks()->isChecked());
        QVERIFY(!downloads()->isChecked());
        QVERIFY(downloads()->isEnabled());
    }

    // The rule behind the rows is that downloads need checks. Turning checks off takes downloads
    // with it, while turning checks on again doesn't bring them back.
    void theSwitchesFollowEachOther_data() {
        QTest::addColumn<bool>("checksBefore");
        QTest::addColumn<bool>("downloadsBefore");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("checksAfter");
        QTest::addColumn<bool>("downloadsAfter");
        QTest::newRow("checks off turns downloads off") << true << true << "checks" << false << false;
        QTest::newRow("checks on leaves downloads off") << false << false << "checks" << true << false;
        QTest::newRow("downloads on with checks on") << true << false << "downloads" << true << true;
        QTest::newRow("downloads off keeps checks") << true << true << "downloads" << true << false;
    }
    void theSwitchesFollowEachOther() {
        QFETCH(bool, checksBefore);
        QFETCH(bool, downloadsBefore);
        QFETCH(QString, clicked);
        QFETCH(bool, checksAfter);
        QFETCH(bool, downloadsAfter);
        show(checksBefore, downloadsBefore);
        ShownSettings::click(clicked == QLatin1String("checks") ? checks() : downloads());
        QCOMPARE(updater().checks, checksAfter);
        QCOMPARE(updater().downloads, downloadsAfter);
        QCOMPARE(checks()->isChecked(), checksAfter);
        QCOMPARE(downloads()->isChecked(), downloadsAfter);
        // The download switch can be used exactly when checks are on, whatever its own state.
        QCOMPARE(downloads()->isEnabled(), checksAfter);
    }

    // The download switch is locked while checks are off; the manager's rule
    // turns checks on when downloads are turned on (from another screen, say).
    void downloadsOnWhileChecksOffTurnsBothOn() {
        show(false, false);
        QVERIFY(!downloads()->isEnabled());
        // A click on a disabled switch must go nowhere, so the updater's flag stays off. The call
        // to the manager below takes the way around the switch.
        ShownSettings::click(downloads());
        QVERIFY(!updater().downloads);
        m_screen.bed->updates->setAutomaticallyDownloadsUpdates(true);
        runPostedWork();
        QVERIFY(checks()->isChecked());
        QVERIFY(downloads()->isChecked());
        QVERIFY(downloads()->isEnabled());
    }

    void theCheckButtonIsBusyForTwoSeconds() {
        show(true, false);
        // Started before the click, so the time measured can't come out shorter than the time the
        // button was really busy.
        QElapsedTimer clock;
        clock.start();
        ShownSettings::click(checkButton());
        QCOMPARE(updater().checksAsked, 1);
        QCOMPARE(checkButton()->text(), QStringLiteral("Checking…"));
        QVERIFY(!checkButton()->isEnabled());
        // The time of the click, whatever the check comes to.
        QVERIFY(m_screen.bed->updates->lastCheckedDate().has_value());
        QCOMPARE(m_screen.child<QLabel>("lastCheckedValue")->text(), m_screen.bed->updates->lastCheckedText());
        QVERIFY(m_screen.child<QLabel>("lastCheckedValue")->text() != QStringLiteral("Never"));
        // Clicks while busy ask nothing more.
        ShownSettings::click(checkButton());
        QCOMPARE(updater().checksAsked, 1);
        QTRY_VERIFY_WITH_TIMEOUT(checkButton()->isEnabled(), 5000);
        // Only the lower bound is exact; the wait above allows up to 5000 ms, so a slow machine
        // doesn't fail the test.
        QVERIFY(clock.elapsed() >= AdvancedPane::checkingDuration.count());
        QCOMPARE(checkButton()->text(), QStringLiteral("Check for Updates"));
    }

    void theButtonWaitsForABusyUpdater() {
        show(true, false);
        // Only the updater's flag changes and no click follows, so the pane has to notice it by
        // itself. The title stays the same, as this isn't a check in progress.
        updater().canCheck = false;
        QTRY_VERIFY(!checkButton()->isEnabled());
        QCOMPARE(checkButton()->text(), QStringLiteral("Check for Updates"));
        updater().canCheck = true;
        QTRY_VERIFY(checkButton()->isEnabled());
    }

    // Recording locks the AI pane but must leave this one usable, for the check button as well as
    // for a switch that really changes the updater.
    void itStaysEditableWhileRecording() {
        show(true, false);
        m_screen.bed->isRecording = true;
        runPostedWork();
        QVERIFY(checkButton()->isEnabled());
        ShownSettings::click(downloads());
        QVERIFY(updater().downloads);
    }
};

QTEST_MAIN(tst_AdvancedPane)
#include "tst_AdvancedPane.moc"

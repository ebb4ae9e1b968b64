/*
 * Drives the general pane by clicking its switches and checks the outcome in three places: the
 * widgets, the stored defaults and the meeting detection behind them. Each test builds its testbed
 * through m_screen.show(), whose optional callback prepares the fakes and stored values, and
 * cleanup() drops that testbed again. The helpers toggle(), detection() and bed() reach into the
 * current testbed, so they work only between those two points. The main detection switch gates the
 * four source switches, which is why several tests click it first.
 */
#include "ui/settings/GeneralPane.h"

#include "ShownSettings.h"

#include "ai/StoredCredentials.h"
#include "platform/SettingsFileWriter.h"
#include "ui/settings/SettingsToggle.h"

#include <QLabel>
#include <QTest>

using Status = UserNotificationCenter::AuthorizationStatus;
// Lets Status travel as a table column, declared by addColumn<Status>() and read back by QFETCH.
Q_DECLARE_METATYPE(Status)

// The general pane in the settings screen, shown offscreen over real meeting
// detection whose microphone and notification server the test plays.
class tst_GeneralPane : public QObject {
    Q_OBJECT
private:
    // One object serves the whole class; only the testbed inside it is replaced from test to test.
    ShownSettings m_screen;
    // Paired by position with m_sourceKeys: index 1 is zoomToggle here and detectZoomMeetings
    // there. An entry added to one list needs its partner at the same place in the other.
    const QStringList m_sourceToggles{"calendarToggle", "zoomToggle", "teamsToggle", "googleMeetToggle"};
    const QStringList m_sourceKeys{"detectCalendarEvents", "detectZoomMeetings", "detectTeamsMeetings",
                                   "detectGoogleMeetings"};

    // The bytes qPrintable() returns live until the end of this full expression, which is long
    // enough for the lookup.
    SettingsToggle* toggle(const QString& name) { return m_screen.child<SettingsToggle>(qPrintable(name)); }
    SettingsToggle* detection() { return toggle(QStringLiteral("detectionToggle")); }
    SettingsTestbed& bed() { return *m_screen.bed; }

private slots:
    // A skip in initTestCase() skips the whole class, so no test runs outside the private session.
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
    }

    // Runs after each test and each data row, also after a failed one, so no stored value or fake
    // setting carries over.
    void cleanup() { m_screen.bed.reset(); }

    void onAFirstStartDetectionIsOffAndTheSourcesOnButLocked() {
        m_screen.show(SettingsPane::general);
        QCOMPARE(detection()->accessibleName(), QStringLiteral("Detect meetings automatically"));
        QVERIFY(!detection()->isChecked());
        QVERIFY(detection()->isEnabled());
        for (int i = 0; i < m_sourceToggles.size(); ++i) {
            auto* source = toggle(m_sourceToggles[i]);
            QVERIFY2(source->isChecked(), qPrintable(m_sourceToggles[i]));
            QVERIFY(!source->isEnabled());
            // The test stored nothing, yet the keys must read as true. An absent key would give an
            // empty optional and fail the comparison.
            QCOMPARE(bed().defaults().boolean(m_sourceKeys[i]), std::optional<bool>(true));
        }
        // A click on a locked source changes nothing.
        ShownSettings::click(toggle(QStringLiteral("zoomToggle")));
        QVERIFY(toggle(QStringLiteral("zoomToggle"))->isChecked());
        QCOMPARE(bed().defaults().boolean(QStringLiteral("detectZoomMeetings")), std::optional<bool>(true));
    }

    // What is missing is asked for; a refused notification permission is explained.
    void switchingOnChecksThePermissions_data() {
        QTest::addColumn<Status>("notifications");
        QTest::addColumn<bool>("grants");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("notificationPermission");
        QTest::addColumn<int>("alerts");
        QTest::newRow("both granted") << Status::authorized << true << true << true << 0;
        QTest::newRow("notifications granted when asked") << Status::notDetermined << true << true << true << 0;
        QTest::newRow("notifications refused") << Status::notDetermined << false << true << false << 1;
        // Linux has no microphone prompt: without a microphone, access stays missing and nothing is polled.
        QTest::newRow("no microphone") << Status::authorized << true << false << true << 0;
    }
    void switchingOnChecksThePermissions() {
        QFETCH(Status, notifications);
        QFETCH(bool, grants);
        QFETCH(bool, microphone);
        QFETCH(bool, notificationPermission);
        QFETCH(int, alerts);
        m_screen.show(SettingsPane::general, [&](SettingsTestbed& bed) {
            bed.userNotifications.status = notifications;
            bed.userNotifications.grantsAuthorization = grants;
            bed.microphoneDevice.hasDefaultSource = microphone;
        });
        // Showing the pane must not query the notification settings. The zero also makes the later
        // check for more than zero prove that the click caused the query.
        QCOMPARE(bed().userNotifications.settingsRequests, 0);
        ShownSettings::click(detection());
        QVERIFY(detection()->isChecked());
        QCOMPARE(bed().defaults().boolean(QStringLiteral("meetingDetectionEnabled")), std::optional<bool>(true));
        // Polling depends on the microphone alone: in the row "notifications refused" it starts
        // although that permission ends up missing.
        QCOMPARE(bed().detection->isPolling(), microphone);
        QVERIFY(bed().userNotifications.settingsRequests > 0);
        // The permission answer may come on a later turn of the event loop, so this check and the
        // next one retry. A false here does not yet show that a refusal arrived; the alert count
        // of 1 does.
        QTRY_COMPARE(bed().meetingDetection->hasNotificationPermission(), notificationPermission);
        QTRY_COMPARE(bed().detectionAlerts, alerts);
        QCOMPARE(bed().meetingDetection->hasMicrophonePermission(), microphone);
        for (const auto& name : m_sourceToggles)
            QVERIFY(toggle(name)->isEnabled());

        // Switching off asks for nothing.
        const int settingsRequests = bed().userNotifications.settingsRequests;
        // Both counts are taken before the click, so equal counts afterwards mean that switching
        // off made no new request.
        const int authorizationRequests = bed().userNotifications.authorizationRequests;
        ShownSettings::click(detection());
        QCOMPARE(bed().defaults().boolean(QStringLiteral("meetingDetectionEnabled")), std::optional<bool>(false));
        QVERIFY(!bed().detection->isPolling());
        QCOMPARE(bed().userNotifications.settingsRequests, settingsRequests);
        QCOMPARE(bed().userNotifications.authorizationRequests, authorizationRequests);
        for (const auto& name : m_sourceToggles)
            QVERIFY(!toggle(name)->isEnabled());
    }

    void theSourcesKeepTheirValuesAndStoreChangesAtOnce() {
        // The value is stored before the pane is shown. Unlocking must keep it, and each click
        // then inverts its own switch: calendar goes from true to false, Teams from false to true.
        m_screen.show(SettingsPane::general,
                      [](SettingsTestbed& bed) { bed.defaults().set(QStringLiteral("detectTeamsMeetings"), false); });
        QCOMPARE(toggle(QStringLiteral("teamsToggle"))->isChecked(), false);
        ShownSettings::click(detection());
        QVERIFY(toggle(QStringLiteral("teamsToggle"))->isEnabled());
        QVERIFY(!toggle(QStringLiteral("teamsToggle"))->isChecked());
        QVERIFY(toggle(QStringLiteral("calendarToggle"))->isChecked());
        ShownSettings::click(toggle(QStringLiteral("calendarToggle")));
        ShownSettings::click(toggle(QStringLiteral("teamsToggle")));
        // A second UserDefaults over the same path, made right after the clicks with no wait or
        // save step, so the values do not come from the object the pane uses.
        const UserDefaults reread(SettingsFileWriter::shared(), bed().defaults().filePath());
        QCOMPARE(reread.boolean(QStringLiteral("detectCalendarEvents")), std::optional<bool>(false));
        QCOMPARE(reread.boolean(QStringLiteral("detectTeamsMeetings")), std::optional<bool>(true));
        QVERIFY(!toggle(QStringLiteral("calendarToggle"))->isChecked());
    }

    // Where the desktop does not tell which window is in front, the sources
    // that need it say so beside their switches, which keep working; where it
    // does, nothing is said.
    void sourcesThatNeedTheFrontWindowSaySoWhereItCannotBeRead_data() {
        QTest::addColumn<bool>("readable");
        QTest::newRow("X11") << true;
        QTest::newRow("Wayland") << false;
    }
    void sourcesThatNeedTheFrontWindowSaySoWhereItCannotBeRead() {
        QFETCH(bool, readable);
        m_screen.show(SettingsPane::general,
                      [readable](SettingsTestbed& bed) { bed.workspace.frontmostReadable = readable; });
        // Gives null when there is no such label, because absence is an expected result here.
        const auto said = [this](const char* name) {
            return m_screen.view().findChild<QLabel*>(QString::fromLatin1(name));
        };
        // The calendar and Zoom sources carry no notice in either row.
        for (const char* source : {"calendarToggleUnwatched", "zoomToggleUnwatched"})
            QVERIFY2(!said(source), source);
        if (readable) {
            QVERIFY(!said("teamsToggleUnwatched"));
            QVERIFY(!said("googleMeetToggleUnwatched"));
            return;
        }
        const QString why = QStringLiteral("this desktop does not tell other programs which window is in front.");
        QVERIFY(said("teamsToggleUnwatched") && said("googleMeetToggleUnwatched"));
        QVERIFY(said("teamsToggleUnwatched")->text().startsWith(QStringLiteral("Not watched on this desktop: a Teams meeting")));
        QVERIFY(said("teamsToggleUnwatched")->text().endsWith(why));
        QVERIFY(said("googleMeetToggleUnwatched")->text().startsWith(QStringLiteral("Not watched on this desktop: a Google Meet meeting")));
        // The switch repeats the notice as its accessible description, so a screen reader tells
        // what the label shows.
        QCOMPARE(toggle(QStringLiteral("teamsToggle"))->accessibleDescription(), said("teamsToggleUnwatched")->text());
        // The sources are locked until detection is on, so this click has to come before the one
        // on Teams.
        ShownSettings::click(detection());
        ShownSettings::click(toggle(QStringLiteral("teamsToggle")));
        QCOMPARE(bed().defaults().boolean(QStringLiteral("detectTeamsMeetings")), std::optional<bool>(false));
    }

    void itStaysEditableWhileRecording() {
        // The recording is already running when the pane appears; unlike the prompt pane, this one
        // must not lock.
        m_screen.show(SettingsPane::general, [](SettingsTestbed& bed) { bed.isRecording = true; });
        ShownSettings::click(detection());
        QVERIFY(detection()->isChecked());
        QVERIFY(bed().detection->isEnabled());
    }
};

QTEST_MAIN(tst_GeneralPane)
#include "tst_GeneralPane.moc"

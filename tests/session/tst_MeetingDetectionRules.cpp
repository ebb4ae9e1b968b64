/*
 * Checks the decision whether a meeting is going on, and under which app name, as a table of
 * cases. Each row gives the app in front, the running identifiers, whether the microphone is in
 * use and the excluded identifiers. One test function feeds the row to evaluate() and compares
 * both fields of the outcome.
 */
#include "session/MeetingDetectionRules.h"

#include <QTest>

using Outcome = MeetingDetectionRules::Outcome;
using Frontmost = std::optional<QString>;
using Identifiers = QSet<QString>;

class tst_MeetingDetectionRules : public QObject {
    Q_OBJECT
private slots:
    void evaluate_data() {
        QTest::addColumn<Frontmost>("frontmost");
        QTest::addColumn<Identifiers>("running");
        QTest::addColumn<bool>("micInUse");
        QTest::addColumn<Identifiers>("excluded");
        QTest::addColumn<Outcome>("expected");

        // No app in front at all, which is a different input from an app in front whose identifier
        // is empty.
        const Frontmost none;
        const Identifiers nothing;
        const QString zoom = QStringLiteral("us.zoom.xos");
        const QString host = QStringLiteral("us.zoom.CptHost");
        auto meeting = [](const char* name) { return Outcome{true, QString::fromLatin1(name)}; };
        // A default outcome stands for "no meeting", so these rows also check that the app name is
        // left at its default.
        const Outcome noMeeting;

        QTest::newRow("zoom in front") << Frontmost(zoom) << nothing << true << nothing << meeting("Zoom");
        // Both Zoom signs are present here, the front app and the running host, yet neither counts
        // without the microphone.
        QTest::newRow("microphone unused")
            << Frontmost(zoom) << Identifiers{host} << false << nothing << noMeeting;
        // The host process is enough by itself: it is found among the running identifiers,
        // whatever unexcluded app is in front.
        QTest::newRow("zoom host behind another app")
            << Frontmost(QStringLiteral("org.gnome.TextEditor")) << Identifiers{host} << true << nothing
            << meeting("Zoom");
        QTest::newRow("zoom host with nothing in front")
            << none << Identifiers{host} << true << nothing << meeting("Zoom");
        // Without the exclusion, both Slack in front and the running host would give a meeting.
        // The excluded front app ends the decision before the host is considered.
        QTest::newRow("excluded front app wins over the zoom host")
            << Frontmost(QStringLiteral("com.slack.Slack")) << Identifiers{host} << true
            << Identifiers{QStringLiteral("com.slack.Slack")} << noMeeting;
        // The empty identifier is matched against the exclusions like any other, so the running
        // host is ignored here too.
        QTest::newRow("excluded front app without identifier")
            << Frontmost(QString()) << Identifiers{host} << true << Identifiers{QString()} << noMeeting;
        QTest::newRow("zoom excluded")
            << Frontmost(zoom) << nothing << true << Identifiers{zoom} << noMeeting;
        QTest::newRow("edge counts as teams") << Frontmost(QStringLiteral("com.microsoft.edgemac")) << nothing
                                              << true << nothing << meeting("Microsoft Teams");
        QTest::newRow("teams 2") << Frontmost(QStringLiteral("com.microsoft.teams2")) << nothing << true
                                 << nothing << meeting("Microsoft Teams");
        QTest::newRow("chrome") << Frontmost(QStringLiteral("com.google.Chrome")) << nothing << true
                                << nothing << meeting("Chrome (Meet/Teams)");
        QTest::newRow("safari") << Frontmost(QStringLiteral("com.apple.Safari")) << nothing << true << nothing
                                << meeting("Safari (Meet/Teams)");
        QTest::newRow("webex") << Frontmost(QStringLiteral("com.cisco.webex")) << nothing << true << nothing
                               << meeting("Webex");
        QTest::newRow("slack") << Frontmost(QStringLiteral("com.slack.Slack")) << nothing << true << nothing
                               << meeting("Slack");
        QTest::newRow("identifiers are case-sensitive")
            << Frontmost(QStringLiteral("com.slack.slack")) << nothing << true << nothing << noMeeting;
        QTest::newRow("unlisted app")
            << Frontmost(QStringLiteral("org.gnome.TextEditor")) << nothing << true << nothing << noMeeting;
        // Zoom's own identifier counts only in front. Unlike the host's, its presence among the
        // running ones means nothing, since the app may be open without a call.
        QTest::newRow("listed app running but not in front")
            << Frontmost(QStringLiteral("org.gnome.TextEditor")) << Identifiers{zoom} << true << nothing
            << noMeeting;
        QTest::newRow("nothing in front") << none << nothing << true << nothing << noMeeting;
    }
    void evaluate() {
        QFETCH(Frontmost, frontmost);
        QFETCH(Identifiers, running);
        QFETCH(bool, micInUse);
        QFETCH(Identifiers, excluded);
        QFETCH(Outcome, expected);
        const auto outcome = MeetingDetectionRules::evaluate(frontmost, running, micInUse, excluded);
        QCOMPARE(outcome.isActive, expected.isActive);
        QCOMPARE(outcome.appName, expected.appName);
    }
};

QTEST_GUILESS_MAIN(tst_MeetingDetectionRules)
#include "tst_MeetingDetectionRules.moc"

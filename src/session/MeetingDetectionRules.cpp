/*
 * Picks the meeting application to report from the values passed in, keeping no state between
 * calls. evaluate tries the exclusion first, then Zoom, then Teams or Edge, then the table of
 * known applications, and the first match names the meeting. Every match needs the microphone in
 * use. Only the Zoom check looks at the running processes, so only Zoom is found behind another
 * application.
 */
#include "MeetingDetectionRules.h"

namespace {

const QString zoom = QStringLiteral("us.zoom.xos");
// The process that hosts a running Zoom meeting.
const QString zoomMeetingHost = QStringLiteral("us.zoom.CptHost");
const QString edge = QStringLiteral("com.microsoft.edgemac");

// An empty optional equals no string, so without a front application the hosting process alone
// decides.
bool isZoomMeetingActive(const std::optional<QString>& frontmost, const QSet<QString>& running,
                         bool micInUse) {
    return micInUse && (frontmost == zoom || running.contains(zoomMeetingHost));
}

bool isTeamsMeetingActive(const std::optional<QString>& frontmost, bool micInUse) {
    return micInUse && frontmost &&
           (MeetingDetectionRules::isTeamsApplication(*frontmost) || *frontmost == edge);
}

} // namespace

const QMap<QString, QString>& MeetingDetectionRules::commonMeetingApps() {
    // Both Teams identifiers share one name, so going from one to the other does not look like a
    // change of application.
    static const QMap<QString, QString> apps{
        {zoom, QStringLiteral("Zoom")},
        {QStringLiteral("com.microsoft.teams"), QStringLiteral("Microsoft Teams")},
        {QStringLiteral("com.microsoft.teams2"), QStringLiteral("Microsoft Teams")},
        {edge, QStringLiteral("Edge (Teams)")},
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome (Meet/Teams)")},
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari (Meet/Teams)")},
        {QStringLiteral("com.cisco.webex"), QStringLiteral("Webex")},
        {QStringLiteral("com.slack.Slack"), QStringLiteral("Slack")},
    };
    return apps;
}

bool MeetingDetectionRules::isTeamsApplication(const QString& bundleIdentifier) {
    return bundleIdentifier == QLatin1String("com.microsoft.teams") ||
           bundleIdentifier == QLatin1String("com.microsoft.teams2");
}

MeetingDetectionRules::Outcome MeetingDetectionRules::evaluate(const std::optional<QString>& frontmost,
                                                               const QSet<QString>& running, bool micInUse,
                                                               const QSet<QString>& excludedAppBundles) {
    // Leaves before the process check too: an excluded Safari in front hides a Zoom meeting
    // running behind it for as long as it stays there.
    if (frontmost && excludedAppBundles.contains(*frontmost))
        return {};
    if (isZoomMeetingActive(frontmost, running, micInUse))
        return {true, QStringLiteral("Zoom")};
    // Comes before the table, so Edge in front is reported as Microsoft Teams and not under its
    // table name.
    if (isTeamsMeetingActive(frontmost, micInUse))
        return {true, QStringLiteral("Microsoft Teams")};
    if (micInUse && frontmost && commonMeetingApps().contains(*frontmost))
        return {true, commonMeetingApps().value(*frontmost)};
    return {};
}

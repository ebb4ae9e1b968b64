#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// Which meeting application, if any, is in use: decided from the application in
// front, the running applications and whether the microphone is in use.
namespace MeetingDetectionRules {

struct Outcome {
    bool isActive = false;
    std::optional<QString> appName;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Meeting applications: application identifier to display name.
const QMap<QString, QString>& commonMeetingApps();

// `frontmost` is the identifier of the application in front (empty when it has
// none), or nothing when no application is in front. Exclusions apply only to
// the application in front.
Outcome evaluate(const std::optional<QString>& frontmost, const QSet<QString>& running, bool micInUse,
                 const QSet<QString>& excludedAppBundles);

// The applications whose being in front with the microphone in use calls for an
// evaluation on every poll.
bool isTeamsApplication(const QString& bundleIdentifier);

} // namespace MeetingDetectionRules

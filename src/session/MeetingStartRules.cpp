/*
 * Decides whether a meeting may start or resume and words the refusals, from snapshots the caller
 * fills in; nothing is stored here, so a snapshot must be taken afresh for each question.
 */
#include "MeetingStartRules.h"

bool MeetingStartRules::isHeld(const Session& session) {
    return session.recording || session.starting || session.activeMeeting;
}

// Can be nothing even while the session is held: a start whose note has no id yet has neither.
std::optional<QUuid> MeetingStartRules::heldMeeting(const Session& session) {
    return session.activeMeeting ? session.activeMeeting : session.sessionNote;
}

MeetingStartRules::Resume MeetingStartRules::resume(const Session& session, const QUuid& note) {
    if (!isHeld(session))
        return Resume::allowed;
    // An empty activeMeeting equals no note, so a session that is still starting without one
    // refuses each resume.
    return session.activeMeeting == note ? Resume::alreadyActive : Resume::refused;
}

QString MeetingStartRules::anotherMeetingText() {
    return QStringLiteral("Another meeting is already active. Open it before resuming a different meeting.");
}

QString MeetingStartRules::quittingText() {
    return QStringLiteral("Recording did not start, because BrindleQuorum is quitting. Open BrindleQuorum again "
                          "once it has quit to record a new meeting.");
}

std::optional<QString> MeetingStartRules::storeRefusal(const std::optional<Error>& openProblem) {
    // The problem already names the file, the cause and what to do.
    if (!openProblem)
        return std::nullopt;
    return QStringLiteral("Recording did not start, so nothing was recorded. %1").arg(openProblem->description);
}

bool MeetingStartRules::isEmpty(const Leftover& leftover) {
    const auto hasText = [](const QString& text) { return !text.trimmed().isEmpty(); };
    // Text of blanks and line breaks counts as none. Without a created note the answer is false,
    // as there is no row to delete.
    return leftover.createdNote && !leftover.hasResults && !leftover.hasFolder &&
           !hasText(leftover.transcript) && !hasText(leftover.summary) && !hasText(leftover.notes);
}

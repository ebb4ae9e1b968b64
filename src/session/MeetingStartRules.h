#pragma once

#include "platform/Error.h"

#include <QString>
#include <QUuid>

#include <optional>

// What must hold before a meeting may start or resume, and what is left of one
// whose start failed. A meeting that is recording, starting, finishing, or
// whose save failed holds the session: starting another would reset the
// session and lose its unsaved notes.
class MeetingStartRules {
public:
    // The session as a start sees it.
    struct Session {
        bool recording = false;
        bool starting = false;
        std::optional<QUuid> activeMeeting;
        std::optional<QUuid> sessionNote;
    };

    // What the session holds of a meeting whose start failed.
    struct Leftover {
        bool createdNote = false;
        bool hasResults = false;
        bool hasFolder = false;
        QString transcript;
        QString summary;
        QString notes;
    };

    enum class Resume {
        // The note may resume.
        allowed,
        // The note is the meeting that holds the session: it goes on as it is.
        alreadyActive,
        // Another meeting holds the session; the user is told anotherMeetingText().
        refused
    };

    static bool isHeld(const Session& session);
    // What a start opens while the session is held: the active meeting, or
    // else the note being set up.
    static std::optional<QUuid> heldMeeting(const Session& session);
    static Resume resume(const Session& session, const QUuid& note);
    static QString anotherMeetingText();
    // Why no meeting starts or resumes while the program quits.
    static QString quittingText();
    // Why no meeting may start or resume while the notes store can't keep
    // meetings (`openProblem`: a damaged, read-only or unopened notes file),
    // said before anything records; none while the store can keep them.
    static std::optional<QString> storeRefusal(const std::optional<Error>& openProblem);
    // Whether the failed start's note holds nothing worth keeping (no result,
    // text, notes or recording folder), so the row it made is deleted.
    static bool isEmpty(const Leftover& leftover);
};

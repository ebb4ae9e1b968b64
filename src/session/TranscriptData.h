#pragma once

#include <QString>

// The meeting's texts as a chat about it reads them: the role-tagged transcript,
// the structured transcript, the AI notes and the user's own notes.
struct TranscriptData {
    QString raw;
    QString structured;
    QString formatted;
    QString userNotes;
};

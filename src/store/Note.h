#pragma once

#include "IsoDate.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

class UserDefaults;

// One meeting. A plain value; equality and hashing look at `id` alone, so an
// edited note is still the same element of a list or set.
struct Note {
    // What a note read from a row starts as before the reader fills it: no id,
    // no times and no texts, so reading thousands of rows neither draws a
    // random id nor reads the clock for each.
    struct Unread {};

    // A new note: a fresh id, created and updated now.
    Note() = default;
    explicit Note(Unread) : id(), structuredTranscript(), aiConversation(), createdAt(), updatedAt() {}

    QUuid id = QUuid::createUuid();
    QString title;
    QString rawTranscript;
    QString formattedNotes;
    QString userNotes;
    QString structuredTranscript = QStringLiteral("[]");
    double totalMeetingTime = 0.0;
    QString recordingPath;
    QString aiConversation = QStringLiteral("[]");
    // Whole seconds, as the database keeps them.
    QDateTime createdAt = IsoDate::now();
    QDateTime updatedAt = createdAt;
    // False for a note read for the meetings list: its texts (`rawTranscript`,
    // `formattedNotes`, `userNotes`, `structuredTranscript`, `aiConversation`)
    // and `recordingPath` are left empty and are read with
    // DatabaseManager::getNote when needed. The store writes only the title
    // and updated time of such a note.
    bool textsLoaded = true;
    // A listed note's first non-empty line of its AI notes when that line is a
    // level-one heading, for displayTitle(); empty otherwise.
    QString listedHeading;

    // The AI notes' level-one heading when their first non-empty line is one,
    // otherwise `title`.
    QString displayTitle() const;

    friend bool operator==(const Note& a, const Note& b) { return a.id == b.id; }
};

inline size_t qHash(const Note& note, size_t seed = 0) { return qHash(note.id, seed); }

// The title a meeting shows, and is saved under, while it has none of its own.
extern const QString untitledMeetingTitle;

// "45s", "5m 07s" or "1h 05m"; the duration is cut to whole seconds first.
QString formatMeetingDuration(double seconds);

// The built-in summary prompt with its five placeholders.
extern const QString defaultSummaryPromptTemplate;

// The setting that holds the user's own summary prompt template; blank or
// absent means the built-in one.
extern const QString summaryPromptTemplateKey;

// The user's stored template (summaryPromptTemplateKey) unless it is blank,
// else the built-in one. Read at every call.
QString resolvedSummaryPromptTemplate(const UserDefaults& defaults);

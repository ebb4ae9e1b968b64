#pragma once

#include <QDateTime>
#include <QString>

// The meeting-notes prompt: the five placeholders of a template, filled one
// after the other on the growing text.
namespace NotesPrompt {

struct Fields {
    QString transcript; // role-tagged; empty gives the no-transcript sentence
    QString userNotes;
    QString meetingTitle;
    double durationSeconds = 0;
    QDateTime date;
};

extern const QString noTranscriptSentence;

// The date goes in as MediumDateFormatter writes it.
QString fill(QString templateText, const Fields& fields);

} // namespace NotesPrompt

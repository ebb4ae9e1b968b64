/*
 * Fills a template's placeholders with a meeting's fields and returns the finished prompt.
 */
#include "NotesPrompt.h"

#include "platform/MediumDateFormatter.h"
#include "store/Note.h"

#include <array>

namespace NotesPrompt {

const QString noTranscriptSentence = QStringLiteral(
    "No transcript was captured during the meeting. Please refer to any available metadata for context.");

QString fill(QString templateText, const Fields& fields) {
    const std::array<std::pair<QString, QString>, 5> replacements = {{
        {QStringLiteral("{{transcript}}"),
         fields.transcript.isEmpty() ? noTranscriptSentence : fields.transcript},
        {QStringLiteral("{{user_notes}}"), fields.userNotes},
        {QStringLiteral("{{meeting_title}}"), fields.meetingTitle},
        {QStringLiteral("{{duration}}"), formatMeetingDuration(fields.durationSeconds)},
        {QStringLiteral("{{date}}"), MediumDateFormatter::text(fields.date)},
    }};
    // The order counts: text put in early is searched for the later placeholders. A transcript
    // containing "{{date}}" gets the date there, while "{{transcript}}" typed in the user's notes
    // stays as it is.
    for (const auto& [placeholder, text] : replacements)
        templateText.replace(placeholder, text);
    return templateText;
}

} // namespace NotesPrompt

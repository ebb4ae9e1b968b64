/*
 * Works out the texts shown for a meeting, its title and duration, and picks the summary prompt. A
 * title comes from the heading of the AI notes where there is one, through a shared helper that
 * serves both fully read and listed notes.
 */
#include "Note.h"

#include "platform/UserDefaults.h"

namespace {

// The heading of `first`, the AI notes' first non-empty line, when it is a
// level-one one; otherwise `title`.
QString headingOr(const QString& first, const QString& title) {
    // The space is part of the test, so "## Plan" and "#Plan" do not count. A bare "# " leaves
    // nothing after trimming and falls through to the title.
    if (first.startsWith(QLatin1String("# "))) {
        const auto heading = first.mid(2).trimmed();
        if (!heading.isEmpty())
            return heading;
    }
    return title;
}

} // namespace

const QString untitledMeetingTitle = QStringLiteral("Untitled Meeting");

QString Note::displayTitle() const {
    // A listed note has empty `formattedNotes`, so splitting them would always give the plain
    // title.
    if (!textsLoaded)
        return headingOr(listedHeading, title);
    // Only lines of no length are skipped; a line of spaces counts as the first line and yields
    // the title.
    const auto lines = formattedNotes.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? title : headingOr(lines.first(), title);
}

QString formatMeetingDuration(double seconds) {
    const auto s = static_cast<qint64>(seconds);
    if (s < 60)
        return QString::asprintf("%llds", static_cast<long long>(s));
    // From an hour up the seconds are dropped, not rounded: 3959 gives "1h 05m". Hours do not roll
    // over into days.
    if (s < 3600)
        return QString::asprintf("%lldm %02llds", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    return QString::asprintf("%lldh %02lldm", static_cast<long long>(s / 3600),
                             static_cast<long long>((s % 3600) / 60));
}

const QString defaultSummaryPromptTemplate = QStringLiteral(
    "You are an advanced AI meeting notes assistant designed to generate concise, structured, and insightful "
    "meeting summaries. Your task is to analyze both the meeting transcript and the user's manual notes to create a "
    "comprehensive summary that captures the essence of the meeting.\n"
    "\n"
    "Meeting: {{meeting_title}}\n"
    "Date: {{date}}\n"
    "Duration: {{duration}}\n"
    "\n"
    "Meeting transcript:\n"
    "<meeting_transcript>\n"
    "{{transcript}}\n"
    "</meeting_transcript>\n"
    "\n"
    "User's notes:\n"
    "<user_notes>\n"
    "{{user_notes}}\n"
    "</user_notes>\n"
    "\n"
    "Generate a well-structured Markdown meeting summary. Include:\n"
    "- Executive summary\n"
    "- Key discussion points\n"
    "- Decisions made\n"
    "- Action items with assignees if mentioned\n"
    "- Next steps\n"
    "\n"
    "Output raw Markdown only. Do not wrap the response in ```markdown fences, ``` fences, or any other code block.");

// Templates already stored sit under this exact string, so changing it would leave them unread.
const QString summaryPromptTemplateKey = QStringLiteral("defaultSystemPrompt");

QString resolvedSummaryPromptTemplate(const UserDefaults& defaults) {
    const auto stored = defaults.string(summaryPromptTemplateKey).value_or(QString());
    // Trimming serves only the blank test; a stored template is returned with its outer whitespace
    // intact.
    return stored.trimmed().isEmpty() ? defaultSummaryPromptTemplate : stored;
}

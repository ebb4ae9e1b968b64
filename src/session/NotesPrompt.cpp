#include "NotesPrompt.h"

#include "store/Note.h"

#include <QLocale>

#include <unicode/udat.h>

#include <array>
#include <memory>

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
        {QStringLiteral("{{date}}"), dateText(fields.date)},
    }};
    for (const auto& [placeholder, text] : replacements)
        templateText.replace(placeholder, text);
    return templateText;
}

QString dateText(const QDateTime& time) {
    // Qt's own formats have no medium date style; ICU, which holds the locale
    // data, has.
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale().name().toUtf8();
    const std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_SHORT, UDAT_MEDIUM, locale.constData(), nullptr, -1, nullptr, -1, &status),
        &udat_close);
    if (U_FAILURE(status) || !format)
        return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
    std::array<UChar, 256> buffer{};
    const int32_t length = udat_format(format.get(), UDate(time.toMSecsSinceEpoch()), buffer.data(),
                                       int32_t(buffer.size()), nullptr, &status);
    if (U_FAILURE(status))
        return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

} // namespace NotesPrompt

/*
 * Formats a time with ICU and falls back to Qt's short format when ICU fails.
 */
#include "MediumDateFormatter.h"

#include <QDateTime>
#include <QLocale>

#include <unicode/udat.h>

#include <array>
#include <memory>

namespace MediumDateFormatter {

QString text(const QDateTime& time) {
    // Qt's own formats have no medium date style; ICU, which holds the locale
    // data, has.
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale().name().toUtf8();
    // ICU takes the time style before the date style. The null zone means the default time zone.
    const std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_SHORT, UDAT_MEDIUM, locale.constData(), nullptr, -1, nullptr, -1, &status),
        &udat_close);
    if (U_FAILURE(status) || !format)
        return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
    std::array<UChar, 256> buffer{};
    const int32_t length = udat_format(format.get(), UDate(time.toMSecsSinceEpoch()), buffer.data(),
                                       int32_t(buffer.size()), nullptr, &status);
    // Text longer than the 256 units of the buffer counts as a failure too, so it is never cut
    // short.
    if (U_FAILURE(status))
        return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

} // namespace MediumDateFormatter

#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The one text form of times in the notes store: date, "T", whole seconds and
// "Z", always UTC (2024-05-01T09:30:00Z).
namespace IsoDate {
QString format(const QDateTime& time);
// Accepts exactly the form above, or a numeric zone offset in place of "Z";
// anything else (no zone, fractional seconds) gives nothing.
std::optional<QDateTime> parse(const QString& text);
// parse(), with the current time for text it cannot read.
QDateTime parseOrNow(const QString& text);
// The current time cut to whole seconds, as it reads back from its text.
QDateTime now();
} // namespace IsoDate

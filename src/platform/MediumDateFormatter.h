#pragma once

#include <QString>

class QDateTime;

// Dates as the user's locale writes them in its medium style, with the short
// time, in local time ("Jan 5, 2025, 2:03 PM" in the United States).
namespace MediumDateFormatter {

QString text(const QDateTime& time);

} // namespace MediumDateFormatter

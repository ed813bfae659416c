// The shared date-time value: days since 30 December 1899 as a double, the time of day
// as the fraction. Date fields hold whole days.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tessarin
{

double toDateValue(const QDate &date);
double toDateValue(const QDateTime &moment);
QDate dateFromValue(double value);
QDateTime dateTimeFromValue(double value);

// The system short date "yyyy-M-d" (2005-3-14); empty for an invalid date.
QString shortDateText(const QDate &date);
// The same as Latin-1 characters written to `text` (room for kShortDateChars), for writers of
// bytes; returns their number.
constexpr int kShortDateChars = 24;
int shortDateChars(const QDate &date, char *text);

// Reads a date text as statements and filters write it: "M/d/yyyy" or "yyyy-M-d", each
// optionally followed by a time "h:m" or "h:m:s". Empty when the text is neither.
std::optional<QDateTime> parseDateText(const QString &text);

// Shortest text that reads back to the same double, with "." as the decimal point.
QString dayNumberText(double value);

} // namespace tessarin

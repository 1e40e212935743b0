#pragma once
// How the log's cell texts read as values, and the text forms the log uses for them:
// record numbers "00000", times of day "hh:mm:ss". Shared by the text file, the
// workbook and the printout, so that all three agree.
#include <QString>
#include <QTime>

#include <optional>

namespace rovozo::celltext {

// A text that reads as a time of day: "h:mm", "h:mm:ss" (one or two digits each,
// 24-hour), optionally with " AM"/" PM", optionally after a date "yyyy-mm-dd" or
// "yyyy/mm/dd"; blanks around it are ignored.
std::optional<QTime> readTime(const QString& text);
// Only the time-of-day forms, without a date part.
std::optional<QTime> readTimeOnly(const QString& text);
// The hh:mm:ss form of a text that reads as a time, else the text unchanged.
QString asTimeOfDay(const QString& text);
// The hh:mm:ss form of a time of day given as a fraction of 24 hours (0.39380787 is
// 09:27:05), as a spreadsheet stores it: rounded to the second, 24:00:00 as 00:00:00.
// Nothing for a value outside [0, 1).
std::optional<QString> dayFractionAsTime(double dayFraction);

// A text that reads as a plain decimal number: optional sign, digits with an
// optional decimal point, optional exponent, blanks around it ignored. No
// thousands separators, no "inf" or "nan".
std::optional<double> readNumber(const QString& text);
// A number as a whole number of at least five digits ("00013" for 12.6, "-00003").
QString recordNumber(double value);
// recordNumber() of a text that reads as a number, else the text unchanged.
QString asRecordNumber(const QString& text);
// A number in its shortest general text form (1, 12.6, 1e+20).
QString generalNumber(double value);

// The leading numeric part of a text, as a number (0 when there is none).
double leadingNumber(const QString& text);

}  // namespace rovozo::celltext

#pragma once
#include <QDate>
#include <QString>

// Dates as the system writes them: yyyy-mm-dd, and the month-day mm-dd of yearly matching.
namespace datetext {

QString dateText(const QDate& date);     // "2024-03-05"
QString monthDayText(const QDate& date); // "03-05"
// The platform's month step: the same day months later (or earlier, when negative), clamped to
// the last day of the target month, across year ends.
QDate incMonth(const QDate& date, int months);

} // namespace datetext

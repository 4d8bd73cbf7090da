#include "DateText.h"

namespace datetext {

QString dateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString monthDayText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("MM-dd")) : QString();
}

QDate incMonth(const QDate& date, int months) {
    if (!date.isValid()) return QDate();
    // Counted in months from year 0 so that steps across year ends need no special case.
    const qint64 total = qint64(date.year()) * 12 + (date.month() - 1) + months;
    const int year = int(total >= 0 ? total / 12 : (total - 11) / 12);
    const int month = int(total - qint64(year) * 12) + 1;
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, qMin(date.day(), last));
}

} // namespace datetext

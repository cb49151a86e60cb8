#pragma once
// Display formats of grid cells, in the notation the grid definitions carry.
//
// Numbers ("#,", "#.00", "Top Rank: #", "Max Searches: #,"):
//   '0' a digit that is always shown, '#' a digit shown only when significant,
//   '.' the decimal separator (digits after it fix the decimals: '0' always shown,
//   '#' trimmed when zero), ',' anywhere among the digits turns on digit grouping;
//   any other text before or after the digits, or quoted in '' or "", is kept as it stands.
//   So "#," shows 1234567 as "1,234,567" and 0 as "" (no digit is forced);
//   "#.00" shows 0.3 as ".30", 0 as ".00", 12.5 as "12.50".
//   An empty format shows integers plainly and floats in their shortest form.
// Dates ("mm/dd/yy", "m/d/yy", "yyyy-mm-dd hh:nn"): d dd day, m mm month (mmm mmmm names),
//   yy yyyy year, h hh hour, n nn minute, s ss second; other characters kept.
//   An empty format gives the locale's short date (and time for DateTime).
// An invalid (null) value always shows as an empty text.
// Separators come from the QLocale given (default: QLocale(), the system's unless set).

#include "widgets/FieldType.h"

#include <QLocale>
#include <QString>
#include <QVariant>

namespace quorist::widgets {

QString formatNumber(double value, const QString& format, const QLocale& locale = QLocale());
QString formatDateTime(const QDateTime& value, const QString& format, bool withTime,
                       const QLocale& locale = QLocale());
// The same from a date and a time of day (no time-zone work: fast for many cells).
QString formatDateTime(const QDate& date, const QTime& time, const QString& format, bool withTime,
                       const QLocale& locale = QLocale());
// Formats a value of the given field type; a null QVariant gives "".
QString formatValue(const QVariant& value, FieldType type, const QString& format,
                    const QLocale& locale = QLocale());

} // namespace quorist::widgets

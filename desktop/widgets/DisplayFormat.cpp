/*
 * Turns cell values into display text from a format string. A number format is first parsed into a
 * NumberPattern, a literal prefix and suffix around one run of digit placeholders with grouping
 * and digit counts. The value becomes plain digits of its absolute value, and assemble trims,
 * pads, groups and signs them before wrapping them in the literals. Integers take the same path
 * through formatIntegerWith without passing through a double, so they are not rounded. Date
 * formats are read run by run, each run of one letter choosing a field and its width, and
 * formatValue picks the path by field type.
 */
#include "widgets/DisplayFormat.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace quorist::widgets {

namespace {

// A number format taken apart: literal text around one run of digit placeholders.
struct NumberPattern {
    // Literal text met before the digit run and after it; a quoted literal joins whichever side is
    // current.
    QString prefix, suffix;
    bool hasDigits = false;
    bool grouping = false;
    // Count of '0' before the point: the integer part is padded with leading zeros to this many
    // digits.
    int minIntDigits = 0;
    // Decimals up to the last '0' after the point are always shown, those up to maxDecimals only
    // when not zero: "#.0#" gives minDecimals 1 and maxDecimals 2.
    int minDecimals = 0;
    int maxDecimals = 0;
};

bool isDigitChar(QChar c) { return c == u'#' || c == u'0'; }

// Single pass with three states: text goes to the prefix until a placeholder, or a point followed
// by one, opens the digit run; the first other character, a second point or a comma after the
// point ends it, and the rest goes to the suffix. "Top Rank: #" gives prefix "Top Rank: " and one
// optional digit.
NumberPattern parseNumberPattern(const QString& format)
{
    NumberPattern p;
    enum { Before, Digits, After } state = Before;
    bool afterPoint = false;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c == u'\'' || c == u'"') { // quoted literal
            // An unclosed quote takes the rest of the format as literal text.
            const int end = format.indexOf(c, i + 1);
            const QString text = format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (state == Before ? p.prefix : p.suffix) += text;
            // A quoted literal inside the digit run ends it, so placeholders after it become
            // suffix text.
            if (state == Digits)
                state = After;
            i = end < 0 ? n : end;
            continue;
        }
        const bool startsDigits = isDigitChar(c)
            || (c == u'.' && i + 1 < n && isDigitChar(format.at(i + 1)));
        if (state == Before && startsDigits)
            state = Digits;
        if (state == Digits) {
            if (isDigitChar(c)) {
                p.hasDigits = true;
                if (afterPoint) {
                    ++p.maxDecimals;
                    if (c == u'0')
                        p.minDecimals = p.maxDecimals;
                } else if (c == u'0') {
                    ++p.minIntDigits;
                }
                continue;
            }
            if (c == u'.' && !afterPoint) {
                afterPoint = true;
                continue;
            }
            if (c == u',' && !afterPoint) {
                p.grouping = true;
                continue;
            }
            state = After;
        }
        (state == Before ? p.prefix : p.suffix) += c;
    }
    return p;
}

// Puts the separator before each position whose remaining digit count is a multiple of three:
// "1234567" gives "1,234,567", while "123" and an empty string stay as they are.
QString groupDigits(const QString& digits, const QString& separator)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

// Assembles the text from the digits of the absolute value ("1234", "5" for 1234.5).
QString assemble(const NumberPattern& p, bool negative, QString intDigits, QString fracDigits,
                 const QLocale& locale)
{
    // Zeros beyond minDecimals are dropped: under "#.##", 12.50 becomes "12.5" and 3.00 becomes
    // "3", as no decimal is left.
    while (fracDigits.size() > p.minDecimals && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    while (intDigits.size() > 1 && intDigits.startsWith(u'0'))
        intDigits.remove(0, 1);
    // A lone zero integer part is dropped when no digit is forced, so 0.3 under "#.00" reads ".30"
    // and 0 under "#," reads empty.
    if (intDigits == QLatin1String("0") && p.minIntDigits == 0)
        intDigits.clear();
    while (intDigits.size() < p.minIntDigits)
        intDigits.prepend(u'0');
    if (p.grouping)
        intDigits = groupDigits(intDigits, locale.groupSeparator());
    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += locale.decimalPoint() + fracDigits;
    // The sign is added only when some digit is not zero, so a negative value rounding to zero
    // never reads "-0" or "-.00".
    const bool anyNonZero = std::any_of(number.begin(), number.end(),
                                        [](QChar c) { return c.isDigit() && c != u'0'; });
    if (negative && anyNonZero)
        number.prepend(locale.negativeSign());
    return p.prefix + number + p.suffix;
}

// Whole finite values below 1e15 print as integers with no point or exponent; the rest use up to
// 15 significant digits in 'g' form, with the point swapped for the locale's. No grouping is
// applied.
QString plainNumber(double value, const QLocale& locale)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qlonglong>(value));
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', locale.decimalPoint());
    return text;
}

QString formatNumberWith(const NumberPattern& p, double value, const QLocale& locale)
{
    // NaN and infinities bypass the pattern and show as QString::number prints them.
    if (!std::isfinite(value))
        return QString::number(value);
    const bool negative = value < 0;
    // Rounding to maxDecimals happens here; assemble then trims the optional decimals.
    const QString fixed = QString::number(std::fabs(value), 'f', p.maxDecimals);
    const int point = fixed.indexOf(u'.');
    return assemble(p, negative, point < 0 ? fixed : fixed.left(point),
                    point < 0 ? QString() : fixed.mid(point + 1), locale);
}

// Uses the exact decimal digits of the 64-bit value and supplies minDecimals zeros as the
// fraction, so 5 under "#.00" gives "5.00".
QString formatIntegerWith(const NumberPattern& p, qlonglong value, const QLocale& locale)
{
    const bool negative = value < 0;
    QString digits = QString::number(value);
    if (negative)
        digits.remove(0, 1);
    return assemble(p, negative, digits, QString(p.minDecimals, u'0'), locale);
}

// Length of the case-blind run of the letter at i: in "yyyy-MM" it is 4 at position 0 and 2 at
// position 5.
int runLength(const QString& s, int i)
{
    int j = i;
    while (j < s.size() && s.at(j).toLower() == s.at(i).toLower())
        ++j;
    return j - i;
}

QString twoDigits(int v) { return QString::number(v).rightJustified(2, u'0'); }

} // namespace

QString formatNumber(double value, const QString& format, const QLocale& locale)
{
    if (format.isEmpty())
        return plainNumber(value, locale);
    const NumberPattern p = parseNumberPattern(format);
    // A format without placeholders shows only its literal text, whatever the value.
    if (!p.hasDigits)
        return p.prefix;
    return formatNumberWith(p, value, locale);
}

QString formatDateTime(const QDateTime& value, const QString& format, bool withTime, const QLocale& locale)
{
    if (!value.isValid())
        return {};
    return formatDateTime(value.date(), value.time(), format, withTime, locale);
}

QString formatDateTime(const QDate& d, const QTime& t, const QString& format, bool withTime, const QLocale& locale)
{
    if (!d.isValid())
        return {};
    if (format.isEmpty()) {
        const QString date = locale.toString(d, QLocale::ShortFormat);
        return withTime ? date + u' ' + locale.toString(t, QLocale::ShortFormat) : date;
    }
    QString out;
    bool lastWasHour = false;
    // Each pass consumes one quoted literal or one whole run of a letter, so "dddd" is read as one
    // long day-name token, not four days.
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'' || c == u'"') {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        const int len = runLength(format, i);
        if (lc == u'd') {
            if (len == 1) out += QString::number(d.day());
            else if (len == 2) out += twoDigits(d.day());
            else if (len == 3) out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == u'm') {
            // Right after an hour run, "m" or "mm" means minutes; "mmm" and longer still give
            // month names.
            if (lastWasHour && len <= 2) {
                out += len == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            } else if (len == 1) out += QString::number(d.month());
            else if (len == 2) out += twoDigits(d.month());
            else if (len == 3) out += locale.monthName(d.month(), QLocale::ShortFormat);
            else out += locale.monthName(d.month(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == u'y') {
            // Two letters or fewer give the last two digits of the year, zero-padded; three or
            // more give the full year padded to at least four digits.
            out += len <= 2 ? twoDigits(d.year() % 100) : QString::number(d.year()).rightJustified(4, u'0');
            lastWasHour = false;
        } else if (lc == u'h') {
            out += len == 1 ? QString::number(t.hour()) : twoDigits(t.hour());
            lastWasHour = true;
        } else if (lc == u'n') {
            out += len == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            lastWasHour = false;
        } else if (lc == u's') {
            out += len == 1 ? QString::number(t.second()) : twoDigits(t.second());
            lastWasHour = false;
        } else {
            out += format.mid(i, len);
            // separators between hour and minute keep the minute reading of "mm"
        }
        i += len;
    }
    return out;
}

QString formatValue(const QVariant& value, FieldType type, const QString& format, const QLocale& locale)
{
    // Checked before the type switch, so a null value shows empty even under a format with literal
    // text.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Integer: {
        if (format.isEmpty())
            return QString::number(value.toLongLong());
        const NumberPattern p = parseNumberPattern(format);
        if (!p.hasDigits)
            return p.prefix;
        return formatIntegerWith(p, value.toLongLong(), locale);
    }
    case FieldType::Float:
        return formatNumber(value.toDouble(), format, locale);
    case FieldType::Text:
        return value.toString();
    case FieldType::Date:
        // Dates go through the date-and-time overload at midnight without time, so any hour,
        // minute or second field in the format shows zero.
        return formatDateTime(value.toDate(), QTime(0, 0), format, false, locale);
    case FieldType::DateTime:
        return formatDateTime(value.toDateTime(), format, true, locale);
    }
    // Reached only for a FieldType value outside the listed enumerators.
    return value.toString();
}

} // namespace quorist::widgets

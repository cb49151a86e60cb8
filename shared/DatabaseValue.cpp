// Error, Timestamp and Value of the database access layer.
#include "shared/Database.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>

namespace quorist::db {

Error::Error(const std::string& message, std::string sqlState, long code)
    : std::runtime_error(message), m_sqlState(std::move(sqlState)), m_code(code)
{
}

// --- Timestamp

long Timestamp::daysSinceEpoch() const
{
    // Days from civil date (proleptic Gregorian), after H. Hinnant's algorithm.
    const long y = static_cast<long>(year) - (month <= 2 ? 1 : 0);
    // Shifting by 399 before dividing makes the division round down for negative years, so year -1
    // falls in era -1 rather than era 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long m = month;
    // Months count from March (March 0, February 11), which puts the leap day at the end of the
    // computed year; January and February were moved into the previous year above.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 ×
    // 146097 + 135080 − 719468 = 0.
    return era * 146097 + doe - 719468;
}

Timestamp Timestamp::fromDaysSinceEpoch(long days)
{
    const long z = days + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The year of the era runs from 0 to 399; the leap days of each 4-, 100- and 400-year cycle
    // are taken out before dividing by 365.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    Timestamp t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Only the date fields are set here. January and February move into the following civil year,
    // which undoes the shift in daysSinceEpoch.
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

Timestamp Timestamp::fromTm(const std::tm& tm)
{
    Timestamp t;
    // std::tm counts years from 1900 and months from 0. Fields are copied without range checks, so
    // a leap second of 60 passes through.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

std::tm Timestamp::toTm() const
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

Timestamp Timestamp::now()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // The clock is read as local time, not UTC.
    localtime_r(&t, &tm);
    return fromTm(tm);
}

Timestamp Timestamp::today()
{
    Timestamp ts = now();
    ts.hour = ts.minute = ts.second = 0;
    return ts;
}

bool Timestamp::operator==(const Timestamp& o) const
{
    return std::tie(year, month, day, hour, minute, second)
        == std::tie(o.year, o.month, o.day, o.hour, o.minute, o.second);
}

bool Timestamp::operator<(const Timestamp& o) const
{
    // Fields compare in order from year to second. This matches time order as long as each field
    // lies within its range.
    return std::tie(year, month, day, hour, minute, second)
        < std::tie(o.year, o.month, o.day, o.hour, o.minute, o.second);
}

// --- Value

Value::Value(std::int64_t v) : m_type(Type::Integer), m_int(v) {}
Value::Value(double v) : m_type(Type::Double), m_double(v) {}
Value::Value(std::string v) : m_type(Type::Text), m_text(std::move(v)) {}
Value::Value(const db::Timestamp& v) : m_type(Type::Timestamp), m_ts(v) {}

namespace {

// A text that is wholly a number (blanks around it allowed); nullopt otherwise.
std::optional<double> parseNumber(const std::string& text)
{
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (!*begin)
        return std::nullopt;
    char* end = nullptr;
    // strtod sets errno only on failure, so errno is cleared first to avoid reading a stale value.
    errno = 0;
    const double v = std::strtod(begin, &end);
    // ERANGE rejects both overflow ("1e400") and underflow ("1e-400"); strtod still accepts texts
    // such as "inf" and "nan".
    if (end == begin || errno == ERANGE)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end)
        return std::nullopt;
    return v;
}

std::int64_t roundToInteger(double v)
{
    // The 9.2e18 bound stays below the largest int64, so llround cannot overflow; it rounds halves
    // away from zero, 2.5 to 3 and -2.5 to -3.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        throw Error("Numeric value out of range for an integer: " + std::to_string(v));
    return std::llround(v);
}

bool validDate(const Timestamp& t)
{
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23
        || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return false;
    // Round trip through the day count rejects days past the end of their month.
    const Timestamp back = Timestamp::fromDaysSinceEpoch(t.daysSinceEpoch());
    // For example, 2023-02-30 counts forward to 2023-03-02, which differs, so the date is
    // rejected.
    return back.year == t.year && back.month == t.month && back.day == t.day;
}

// "YYYY-MM-DD" or "MM/DD/YYYY", optionally followed by " HH:MM:SS".
std::optional<Timestamp> parseTimestamp(const std::string& text)
{
    Timestamp t;
    int used = 0;
    const char* s = text.c_str();
    // %n stores how many characters the date took, so the rest can be checked; the widths limit
    // how many digits each field reads.
    const bool iso = std::sscanf(s, "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &used) == 3;
    if (!iso && std::sscanf(s, "%2d/%2d/%4d%n", &t.month, &t.day, &t.year, &used) != 3)
        return std::nullopt;
    s += used;
    if (*s == ' ') {
        int more = 0;
        if (std::sscanf(s, " %2d:%2d:%2d%n", &t.hour, &t.minute, &t.second, &more) != 3)
            return std::nullopt;
        s += more;
    }
    // Trailing text rejects the input, for example the T in "2024-03-05T10:00:00".
    if (*s || !validDate(t))
        return std::nullopt;
    return t;
}

} // namespace

std::int64_t Value::asInteger() const
{
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Integer:
        return m_int;
    case Type::Double:
        return roundToInteger(m_double);
    case Type::Text: {
        const auto n = parseNumber(m_text);
        // Text that is not a number reads as 0 rather than throwing; "12.5" rounds to 13.
        return n ? roundToInteger(*n) : 0;
    }
    case Type::Timestamp:
        break;
    }
    throw Error("A date cannot be read as a number");
}

double Value::asDouble() const
{
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Integer:
        return static_cast<double>(m_int);
    case Type::Double:
        return m_double;
    case Type::Text:
        return parseNumber(m_text).value_or(0.0);
    case Type::Timestamp:
        break;
    }
    throw Error("A date cannot be read as a number");
}

std::string Value::asString() const
{
    char buf[64];
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Integer:
        return std::to_string(m_int);
    case Type::Double:
        // %.15g keeps at most 15 significant digits, giving "0.1" for 0.1 and "1e+20" for 1e20.
        std::snprintf(buf, sizeof buf, "%.15g", m_double);
        return buf;
    case Type::Text:
        return m_text;
    case Type::Timestamp:
        // A time of exactly midnight prints as the date alone.
        if (m_ts.hour || m_ts.minute || m_ts.second)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", m_ts.year, m_ts.month,
                          m_ts.day, m_ts.hour, m_ts.minute, m_ts.second);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", m_ts.year, m_ts.month, m_ts.day);
        return buf;
    }
    return {};
}

db::Timestamp Value::asTimestamp() const
{
    switch (m_type) {
    case Type::Null:
        return {};
    case Type::Timestamp:
        return m_ts;
    case Type::Text:
        // Text must hold one of the formats parseTimestamp accepts; any other text throws instead
        // of giving a default.
        if (const auto t = parseTimestamp(m_text))
            return *t;
        throw Error("Not a date: \"" + m_text + "\"");
    case Type::Integer:
    case Type::Double:
        break;
    }
    throw Error("A number cannot be read as a date");
}

} // namespace quorist::db

/*
 * Both functions follow one path: reject ranges that are not finite, not ordered or beyond Limit,
 * pull both ends in by the margin, take the smallest step whose count of labels fits `most`, label
 * the multiples of that step, and fall back to one centred label when none fit.
 */
#include "desktop/ChartTicks.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace quorist::desktop {

namespace {

// Far beyond any range a chart shows (some 30,000 years in milliseconds), yet exact in a
// double and in a 64-bit integer: ranges outside it get no labels.
constexpr qreal Limit = 1e15;

bool usable(qreal from, qreal to)
{
    return std::isfinite(from) && std::isfinite(to) && from <= to && std::abs(from) <= Limit &&
           std::abs(to) <= Limit;
}

QString dayLabel(const QDate& day)
{
    return day.toString(QStringLiteral("M/d/yy"));
}

// A margin as given when it is a real distance; none otherwise.
qreal usableMargin(qreal margin)
{
    return std::isfinite(margin) ? std::max<qreal>(0, margin) : 0;
}

QDate dayAt(qreal msecs)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(msecs))).date();
}

} // namespace

AxisTicks dayTicks(qreal from, qreal to, int most, qreal margin)
{
    AxisTicks ticks;
    if (!usable(from, to))
        return ticks;
    most = std::max(most, 1);
    const qreal inner = usableMargin(margin);
    const qreal low = from + inner, high = to - inner;
    // The first day whose local midnight is at or after low: the day holding ceil(low), moved on
    // by one when its midnight lies before low, as for a low at 10:00, which labels the next day.
    QDate first = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(low))).date();
    if (first.isValid() && first.startOfDay().toMSecsSinceEpoch() < low)
        first = first.addDays(1);
    const QDate last = dayAt(high);
    if (low <= high && first.isValid() && last.isValid() && first <= last) {
        const qint64 lowDay = first.toJulianDay(), highDay = last.toJulianDay();
        // Multiples of step in [lowDay, highDay]; for days 10 to 20 and step 7 that is 20/7 - 16/7
        // + 1 = 1, day 14.
        const auto count = [&](qint64 step) { return highDay / step - (lowDay + step - 1) / step + 1; };
        qint64 step = 1;
        for (qint64 candidate : {1, 2, 3, 7, 14, 28}) {
            step = candidate;
            if (count(step) <= most)
                break;
        }
        // Past 28 the step doubles, to 56, 112 and on, until the labels fit.
        while (count(step) > most)
            step *= 2;
        for (qint64 day = (lowDay + step - 1) / step * step; day <= highDay; day += step) {
            const QDate date = QDate::fromJulianDay(day);
            ticks.labels.append({static_cast<qreal>(date.startOfDay().toMSecsSinceEpoch()), dayLabel(date)});
        }
    }
    if (ticks.labels.isEmpty()) {
        // The fallback centres on the whole view, not on the range inside the margins.
        const qreal centre = from + (to - from) / 2;
        const QDate day = dayAt(centre);
        if (day.isValid()) {
            ticks.labels.append({centre, dayLabel(day)});
            ticks.centred = true;
        }
    }
    return ticks;
}

AxisTicks positionTicks(qreal from, qreal to, int most, qreal margin)
{
    AxisTicks ticks;
    if (!usable(from, to))
        return ticks;
    most = std::max(most, 1);
    const qreal inner = usableMargin(margin);
    const qreal low = std::max<qreal>(1, std::ceil(from + inner));
    const qreal high = std::floor(to - inner);
    if (low <= high) {
        const auto count = [&](qreal step) { return std::floor(high / step) - std::ceil(low / step) + 1; };
        // Steps run 1, 2, 5, 10, 20, 50 and on; the loop ends because a step above high leaves no
        // multiple at or above low, which is at least 1. For 1 to 95 with most 5 it stops at 20,
        // labelling 20, 40, 60 and 80.
        const qreal step = [&] {
            for (qreal magnitude = 1;; magnitude *= 10)
                for (qreal factor : {1, 2, 5})
                    if (count(factor * magnitude) <= most)
                        return factor * magnitude;
        }();
        for (qreal value = std::ceil(low / step) * step; value <= high; value += step)
            ticks.labels.append({value, QString::number(static_cast<qint64>(value))});
    }
    if (ticks.labels.isEmpty()) {
        const qreal centre = from + (to - from) / 2;
        const qreal position = std::max<qreal>(1, std::round(centre));
        ticks.labels.append({centre, QString::number(static_cast<qint64>(position))});
        ticks.centred = true;
    }
    return ticks;
}

} // namespace quorist::desktop

#pragma once
// Where the ranking chart labels its axes: dates on local midnights, positions on whole
// numbers, none so close to an end of the axis that the end cuts it, and one label for a
// view too short to hold any, so that the axis still says which day or position it shows.

#include <QList>
#include <QPair>
#include <QString>

namespace quorist::desktop {

struct AxisTicks {
    // (value, text) in ascending order of value.
    QList<QPair<qreal, QString>> labels;
    // No value to label lies far enough inside the view: `labels` holds one label, for the day
    // or the position at the centre of the view, placed at that centre. It names the view as a
    // whole, not the value at its place.
    bool centred = false;
};

// Labels "M/d/yy" at the local midnights within [from, to] (milliseconds since the epoch),
// every step days for the smallest step of 1, 2, 3, 7, 14, 28 (then doubling) that keeps them
// within `most`. The days labelled are multiples of the step in the Julian day count, so that
// scrolling keeps them in place. No label lies within `margin` of either end (half a label's
// width in milliseconds); without any, the day at the centre is labelled there.
AxisTicks dayTicks(qreal from, qreal to, int most, qreal margin = 0);

// Labels at the whole positions (1 and above) within [from, to] that are multiples of the
// smallest step of 1, 2 or 5 times a power of ten that keeps them within `most`. No label lies
// within `margin` of either end (half a label's height in positions); without any, the whole
// position nearest the centre (at least 1) is labelled at the centre.
AxisTicks positionTicks(qreal from, qreal to, int most, qreal margin = 0);

} // namespace quorist::desktop

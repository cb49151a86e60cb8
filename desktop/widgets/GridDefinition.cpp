/*
 * Compares two layouts field by field and column by column in stored order, matching field names
 * case-blind.
 */
#include "widgets/GridDefinition.h"

namespace quorist::widgets {

bool GridLayout::operator==(const GridLayout& o) const
{
    // Sort order counts only when a sort field is set, so two unsorted layouts with different
    // orders are equal.
    if (columns.size() != o.columns.size() || sortField.compare(o.sortField, Qt::CaseInsensitive) != 0
        || (!sortField.isEmpty() && sortOrder != o.sortOrder) || groupFields.size() != o.groupFields.size())
        return false;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& a = columns[i];
        const Column& b = o.columns[i];
        if (a.fieldName.compare(b.fieldName, Qt::CaseInsensitive) != 0 || a.visualIndex != b.visualIndex
            || a.width != b.width || a.visible != b.visible)
            return false;
    }
    for (int i = 0; i < groupFields.size(); ++i)
        if (groupFields[i].compare(o.groupFields[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

} // namespace quorist::widgets

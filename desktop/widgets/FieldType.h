#pragma once
// Kinds of field an in-memory table or a query result holds.

namespace quorist::widgets {

enum class FieldType {
    Integer,  // 64-bit whole number (shown through QVariant as qlonglong)
    Float,    // double
    Text,     // QString, cut to the field's size when it has one
    Date,     // QDate (the time of day is dropped)
    DateTime, // QDateTime without time zone (a database date with a time of day)
};

} // namespace quorist::widgets

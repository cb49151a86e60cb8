#pragma once
// Read-only table model of a database result: copies every fetched row of an open
// quorist::db::Query in one pass, so it needs no live connection afterwards. Columns are
// the result's fields under the names the database gives (found case-blind), typed from
// the values: integer, float, text, date/time. Calculated fields are computed once per
// row while loading.

#include "widgets/TableModel.h"

#include "shared/Database.h"

#include <functional>
#include <string_view>
#include <vector>

namespace quorist::widgets {

// One row of the result while it is loaded, for calculated fields.
class QueryRow final {
public:
    QueryRow(const db::Query& query, const std::vector<db::Value>& values)
        : m_query(query), m_values(values) {}
    // Throws db::Error for an unknown name, like Query::fieldByName.
    const db::Value& field(std::string_view name) const;

private:
    const db::Query& m_query;
    const std::vector<db::Value>& m_values;
};

struct CalculatedField {
    QString name;
    FieldType type = FieldType::Integer;
    std::function<QVariant(const QueryRow&)> compute;
};

class QueryModel final : public TableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);

    // Fields computed for each row at load, placed before the result's own fields.
    void setCalculatedFields(std::vector<CalculatedField> fields) { m_calculated = std::move(fields); }
    // Display formats applied to fields (case-blind names) at each load, e.g. DATECREATED "mm/dd/yy".
    void setFieldFormat(const QString& name, const QString& format);

    // Replaces the model's content with the query's fetched rows (an inactive query gives
    // no fields and no rows). Views see one reset.
    void load(const db::Query& query);
    // Runs the query's select and copies each row into the model as it is fetched (the query
    // keeps none), so a large result is held once. Fields are typed from the result's
    // columns (dates as DateTime); equal texts of a column share one string. Views see one
    // reset. Errors raise, leaving the model empty.
    void openAndLoad(db::Query& query);
    void clear();

private:
    // The formats given by setFieldFormat, on the fields now defined.
    void applyFieldFormats();

    std::vector<CalculatedField> m_calculated;
    std::vector<std::pair<QString, QString>> m_formats;
};

} // namespace quorist::widgets

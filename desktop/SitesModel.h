#pragma once
// The live result of the site dialog's query: the active sites of one client, editable in
// place, each change written back to the table sites when its row is posted. It keeps the
// states of a data set: browse, edit (a changed row not yet posted) and insert (a new row
// not yet posted); only one row is pending at a time.
//
// Columns shown: 0 the site's domain ("Site Base Domain"), 1 its type ("Site Type").
// A posted new row is inserted with all its values; a posted edit updates, in the row with
// that siteid, only the columns changed since the row was last read or posted, so that what
// another program changed meanwhile in the other columns stays. A post the database refuses
// raises db::Error and leaves the row pending.

#include "shared/Database.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace quorist::desktop {

class SitesModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnSite = 0, ColumnSiteType = 1, ColumnCount = 2 };
    enum class State { Inactive, Browse, Edit, Insert };

    // The values of one sites row, as stored (NULL where the database holds none).
    struct Row {
        db::Value siteid;
        db::Value datecreated;
        db::Value clientid;
        db::Value site;
        db::Value isactive;
        db::Value sitetype;
    };

    explicit SitesModel(db::Connection& connection, QObject* parent = nullptr);

    // Reads "select * from sites where isactive='Y' and clientid=:clientid order by site".
    // Errors raise db::Error.
    void open(int clientid);
    void close();
    // Reads the rows again (a pending change is dropped; post it first).
    void refresh();

    State state() const { return m_state; }
    int pendingRow() const { return m_state == State::Edit || m_state == State::Insert ? m_pendingRow : -1; }
    const Row& row(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    int siteCount() const { return static_cast<int>(m_rows.size()); }

    // Starts a new row at the end (insert state) with these values; returns its index.
    // A row still pending is posted first.
    int append(const Row& values);
    // Changes one value of a row (by column name of sites: "site", "sitetype", "isactive"
    // ...; "siteid" only while the row is being inserted: it is the key of an edit),
    // putting it into edit state unless it is being inserted. A different row still
    // pending is posted first.
    void setField(int row, const std::string& name, const db::Value& value);
    // Writes the pending row, if any, back to sites and emits afterPost.
    void post();

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edited cell: an empty text stores NULL; an unchanged value changes nothing. Only
    // the pending row or, when none is pending, any row can be changed.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Orders the rows by the shown text, case-blind; column -1 keeps the order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // A row was written; its index.
    void afterPost(int row);

private:
    db::Value& fieldOf(Row& row, const std::string& name);
    void load();

    db::Query m_select;
    db::Query m_write;
    std::vector<Row> m_rows;
    State m_state = State::Inactive;
    int m_pendingRow = -1;
    // The columns the pending edit changed, in the order of their first change.
    std::vector<std::string> m_changed;
};

} // namespace quorist::desktop

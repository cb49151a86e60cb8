/*
 * Holds the active sites of one client in memory for the grid and writes each posted row back to
 * the table sites. open or refresh reads all rows through m_select into m_rows. Cell edits arrive
 * through setData, which calls setField; setField marks one row pending and notes the changed
 * columns in m_changed. post then writes that row with an insert or a column-limited update. Only
 * one row is pending at a time, so append, setField and setData each deal with the pending row
 * before touching another.
 */
#include "desktop/SitesModel.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace quorist::desktop {

namespace {

QString textOf(const db::Value& value)
{
    // A NULL value shows as an empty text, so NULL and an empty string look the same in the grid
    // and in sort.
    return value.isNull() ? QString() : QString::fromStdString(value.asString());
}

} // namespace

SitesModel::SitesModel(db::Connection& connection, QObject* parent)
    : QAbstractTableModel(parent)
    , m_select(connection)
    , m_write(connection)
{
    m_select.setSql("select * from sites where isactive='Y' and clientid=:clientid order by site");
}

// The closed query takes the new clientid, which stays bound; refresh later reads the same client
// again.
void SitesModel::open(int clientid)
{
    m_select.close();
    m_select.setParam("clientid", clientid);
    load();
}

void SitesModel::close()
{
    // Inactive makes append raise until open is called again.
    beginResetModel();
    m_select.close();
    m_rows.clear();
    m_state = State::Inactive;
    m_pendingRow = -1;
    m_changed.clear();
    endResetModel();
}

void SitesModel::refresh()
{
    load();
}

void SitesModel::load()
{
    m_select.close();
    m_select.open(); // raises before anything shown changes
    // The rows are built in a local vector and swapped in only after the whole read, so the grid
    // never shows a half-read list.
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(m_select.recordCount()));
    for (m_select.first(); !m_select.eof(); m_select.next()) {
        Row row;
        row.siteid = m_select.fieldByName("siteid");
        row.datecreated = m_select.fieldByName("datecreated");
        row.clientid = m_select.fieldByName("clientid");
        row.site = m_select.fieldByName("site");
        row.isactive = m_select.fieldByName("isactive");
        row.sitetype = m_select.fieldByName("sitetype");
        rows.push_back(std::move(row));
    }
    m_select.close();

    beginResetModel();
    m_rows = std::move(rows);
    m_state = State::Browse;
    m_pendingRow = -1;
    m_changed.clear();
    endResetModel();
}

// Maps a sites column name to the matching member of a row; any other name raises
// std::invalid_argument.
db::Value& SitesModel::fieldOf(Row& row, const std::string& name)
{
    if (name == "siteid")
        return row.siteid;
    if (name == "datecreated")
        return row.datecreated;
    if (name == "clientid")
        return row.clientid;
    if (name == "site")
        return row.site;
    if (name == "isactive")
        return row.isactive;
    if (name == "sitetype")
        return row.sitetype;
    throw std::invalid_argument("sites has no column " + name);
}

int SitesModel::append(const Row& values)
{
    if (m_state == State::Inactive)
        throw std::logic_error("the site list is not open");
    // A failing post raises here, before any row is added, so the old row stays pending and
    // nothing is appended.
    post();
    const int index = siteCount();
    beginInsertRows({}, index, index);
    m_rows.push_back(values);
    endInsertRows();
    m_state = State::Insert;
    m_pendingRow = index;
    return index;
}

void SitesModel::setField(int row, const std::string& name, const db::Value& value)
{
    if (row < 0 || row >= siteCount())
        throw std::out_of_range("no site row " + std::to_string(row));
    if (pendingRow() >= 0 && pendingRow() != row)
        post();
    fieldOf(m_rows[static_cast<std::size_t>(row)], name) = value;
    // An inserted row stays in Insert state and records no changed columns, since the insert
    // writes every column anyway.
    if (m_state == State::Browse) {
        m_state = State::Edit;
        m_pendingRow = row;
    }
    // Each name is recorded once; for example, editing site twice and sitetype once gives
    // m_changed = {site, sitetype}.
    if (m_state == State::Edit && std::find(m_changed.begin(), m_changed.end(), name) == m_changed.end())
        m_changed.push_back(name);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SitesModel::post()
{
    const int row = pendingRow();
    if (row < 0)
        return;
    Row& values = m_rows[static_cast<std::size_t>(row)];
    if (m_state == State::Insert) {
        // The insert sends every value of the row, siteid included, which is bound after the
        // branch.
        m_write.setSql("insert into sites (siteid,datecreated,clientid,site,isactive,sitetype) "
                       "values (:siteid,:datecreated,:clientid,:site,:isactive,:sitetype)");
        m_write.setParam("datecreated", values.datecreated);
        m_write.setParam("clientid", values.clientid);
        m_write.setParam("site", values.site);
        m_write.setParam("isactive", values.isactive);
        m_write.setParam("sitetype", values.sitetype);
    } else {
        // Only what this edit changed: another program's change to any other column stays.
        std::string sql = "update sites set ";
        for (std::size_t i = 0; i < m_changed.size(); ++i)
            sql += (i ? ", " : "") + m_changed[i] + "=:" + m_changed[i];
        m_write.setSql(sql + " where siteid=:siteid");
        for (const std::string& name : m_changed)
            m_write.setParam(name, fieldOf(values, name));
    }
    // For an insert, siteid is the new key; for an update, it selects the row to change.
    m_write.setParam("siteid", values.siteid);
    m_write.execSql(); // a refusal raises and the row stays pending

    m_state = State::Browse;
    m_pendingRow = -1;
    m_changed.clear();
    emit afterPost(row);
}

int SitesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : siteCount();
}

int SitesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SitesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= siteCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row& r = m_rows[static_cast<std::size_t>(index.row())];
    // Any column other than ColumnSite shows the site type, since there are only two columns.
    return index.column() == ColumnSite ? textOf(r.site) : textOf(r.sitetype);
}

QVariant SitesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == ColumnSite)
        return QStringLiteral("Site Base Domain");
    if (section == ColumnSiteType)
        return QStringLiteral("Site Type");
    return {};
}

Qt::ItemFlags SitesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool SitesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= siteCount())
        return false;
    if (pendingRow() >= 0 && pendingRow() != index.row())
        return false; // the pending row is posted when the user leaves it
    const QString text = value.toString();
    const Row& r = m_rows[static_cast<std::size_t>(index.row())];
    const db::Value& old = index.column() == ColumnSite ? r.site : r.sitetype;
    // An old empty string that is not NULL, edited to an empty text, fails the second test and is
    // stored as NULL.
    if (textOf(old) == text && old.isNull() == text.isEmpty())
        return true; // an editor closed without a change
    setField(index.row(), index.column() == ColumnSite ? "site" : "sitetype",
             text.isEmpty() ? db::Value() : db::Value(text.toStdString()));
    return true;
}

void SitesModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || m_rows.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // The rows are sorted as indices so that the new position of each old row can be recorded in
    // newPlace.
    std::vector<int> sorted(m_rows.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    // stable_sort keeps rows with the same text (case ignored) in their current order.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const QString ta = data(index(a, column)).toString();
        const QString tb = data(index(b, column)).toString();
        const int c = ta.compare(tb, Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });

    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    // Example: texts "b", "A", "c" ascending give sorted = {1, 0, 2} and newPlace = {1, 0, 2}; a
    // pending row 0 moves to row 1.
    std::vector<int> newPlace(m_rows.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        rows.push_back(std::move(m_rows[static_cast<std::size_t>(sorted[i])]));
        newPlace[static_cast<std::size_t>(sorted[i])] = static_cast<int>(i);
    }
    m_rows = std::move(rows);
    if (m_pendingRow >= 0)
        m_pendingRow = newPlace[static_cast<std::size_t>(m_pendingRow)];

    // Persistent indexes held by views and selections follow their rows to the new places.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(index(newPlace[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace quorist::desktop

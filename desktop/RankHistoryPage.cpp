/*
 * Builds the Rank History page in code: a filter row, a button row and a grid fed by a query model
 * that adds a computed Traffic column to each row. Every refresh or filter click rebuilds the SQL
 * from the controls, closes and clears the old result and loads the new one, with errors going
 * through RunHandler. The grid's columns come from a record in the main window's form definition
 * resource, found by the window's bare class name and bound to a data source looked up by object
 * name among this page's and the window's children. The graph button hands the focused row's site
 * and keyword to the graph window.
 */
#include "desktop/RankHistoryPage.h"

#include "desktop/ExceptionBox.h"
#include "desktop/FormStream.h"
#include "desktop/TdmMain.h"
#include "desktop/TfrmGraphs.h"
#include "desktop/TfrmMain.h"
#include "shared/Estimates.h"
#include "shared/TextHelpers.h"
#include "widgets/DataGrid.h"
#include "widgets/GridProxyModel.h"
#include "widgets/QueryModel.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace quorist::desktop {

namespace {

// The object name set here is what FindComponent matches by, case-blind; the parent widget owns
// the new box.
QCheckBox* makeCheckBox(const QString& caption, const char* name, const QString& hint, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    return box;
}

QPushButton* makeButton(const QString& caption, const char* name, const QString& hint, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

// The class name of a window as form definitions name it (without the namespace).
QString formClassName(const QObject& window)
{
    // For example a class name of quorist::desktop::TfrmMain becomes TfrmMain; a name without ::
    // is returned whole.
    const QString name = QString::fromLatin1(window.metaObject()->className());
    const int colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

// Holds a widget's painting until the end of a batch of changes, then lays out and paints once.
class BatchUpdate final {
public:
    // The previous state is kept so that a nested batch leaves an outer one disabled, and the
    // destructor restores it even when the batch ends by an exception; turning updates back on
    // makes Qt repaint the widget.
    explicit BatchUpdate(QWidget& widget) : m_widget(widget), m_was(widget.updatesEnabled())
    {
        m_widget.setUpdatesEnabled(false);
    }
    ~BatchUpdate() { m_widget.setUpdatesEnabled(m_was); }

private:
    QWidget& m_widget;
    bool m_was;
};

} // namespace

// The query is bound to the main database of the window's data module; it is only given a
// statement and opened on a refresh.
RankHistoryPage::RankHistoryPage(TfrmMain& frmMain)
    : MainPage(frmMain)
    , qryRankHistory(frmMain.dm().dbMain)
{
    setObjectName(QStringLiteral("tabRankHistory"));

    auto* layout = new QVBoxLayout(this);
    auto* panel = new QGridLayout;
    auto* filterRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Keyword:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    edKeywordFilter = new QLineEdit(this);
    edKeywordFilter->setObjectName(QStringLiteral("edKeywordFilter"));
    edKeywordFilter->setToolTip(QStringLiteral("Enter a keyword to filter your results"));
    label->setBuddy(edKeywordFilter);
    cbExactKeyword = makeCheckBox(QStringLiteral("Use Exact Keyword"), "cbExactKeyword",
                                  QStringLiteral("Display exact keyword or partial keyword"), this);
    cbHideCompetitors = makeCheckBox(QStringLiteral("Hide Competitors"), "cbHideCompetitors",
                                     QStringLiteral("Show or hide competitor rankings"), this);
    // Competitors start hidden, so the first fill already carries the sitetype condition.
    cbHideCompetitors->setChecked(true);
    cbShowRankingHistory = makeCheckBox(QStringLiteral("Show History"), "cbShowRankingHistory",
                                        QStringLiteral("Show 1 year history, or just last sampling"), this);
    filterRow->addWidget(label);
    // The filter edit takes the row's spare width.
    filterRow->addWidget(edKeywordFilter, 1);
    filterRow->addSpacing(8);
    filterRow->addWidget(cbExactKeyword);
    filterRow->addWidget(cbHideCompetitors);
    filterRow->addWidget(cbShowRankingHistory);
    panel->addLayout(filterRow, 0, 0);

    auto* buttonRow = new QHBoxLayout;
    btnRefreshRankings = makeButton(QStringLiteral("&Refresh View"), "btnRefreshRankings",
                                    QStringLiteral("Refreshes the ranking view"), this);
    btnRankHistoryGraph = makeButton(QStringLiteral("&Graph this keyword and site"), "btnRankHistoryGraph",
                                     QStringLiteral("Show a graph of the ranking for the highlighted keyword and site"),
                                     this);
    btnRankClipboard = makeButton(
        QStringLiteral("&Copy rank data to the clipboard"), "btnRankClipboard",
        QStringLiteral("Copies selected rows, or entire rank dataview to the clipboard (for excel, etc.)"), this);
    btnRankingDefaultView = makeButton(QStringLiteral("&Default View"), "btnRankingDefaultView",
                                       QStringLiteral("Restores the default view settings"), this);
    for (QPushButton* b : {btnRefreshRankings, btnRankHistoryGraph, btnRankClipboard, btnRankingDefaultView})
        buttonRow->addWidget(b);
    buttonRow->addStretch(1);
    panel->addLayout(buttonRow, 1, 0);
    layout->addLayout(panel);

    dsRankHistory = new widgets::QueryModel(this);
    dsRankHistory->setObjectName(QStringLiteral("dsRankHistory"));
    // Traffic reads searchcount, ranking and engineid from each row by name, so RankHistorySql
    // must keep selecting those three columns.
    dsRankHistory->setCalculatedFields({{QStringLiteral("Traffic"), widgets::FieldType::Integer,
                                         [](const widgets::QueryRow& row) {
                                             return QVariant::fromValue<qlonglong>(RankHistoryTraffic(
                                                 row.field("searchcount").asInteger(), row.field("ranking").asInteger(),
                                                 row.field("engineid").asInteger()));
                                         }}});
    dsRankHistory->setFieldFormat(QStringLiteral("DATECREATED"), QStringLiteral("mm/dd/yy"));

    dxDBGrid2 = new widgets::DataGrid(this);
    dxDBGrid2->setObjectName(QStringLiteral("dxDBGrid2"));
    layout->addWidget(dxDBGrid2, 1);

    // Check boxes use clicked, which Qt emits only for user action, so setting their state in code
    // runs no query.
    connect(btnRefreshRankings, &QPushButton::clicked, this, &RankHistoryPage::btnRefreshRankingsClick);
    connect(cbExactKeyword, &QCheckBox::clicked, this, &RankHistoryPage::cbExactKeywordClick);
    connect(cbHideCompetitors, &QCheckBox::clicked, this, &RankHistoryPage::cbHideCompetitorsClick);
    connect(cbShowRankingHistory, &QCheckBox::clicked, this, &RankHistoryPage::cbShowRankingHistoryClick);
    connect(btnRankClipboard, &QPushButton::clicked, this, &RankHistoryPage::btnRankClipboardClick);
    connect(btnRankHistoryGraph, &QPushButton::clicked, this, &RankHistoryPage::btnRankHistoryGraphClick);
    connect(btnRankingDefaultView, &QPushButton::clicked, this, &RankHistoryPage::btnRankingDefaultViewClick);

    // The grid as designed. An error here is shown and the window is still built.
    RunHandler([this] { LoadGridDefaults(*dxDBGrid2); });
}

RankHistoryPage::~RankHistoryPage()
{
    // The grid goes before its model.
    dxDBGrid2->setSource(nullptr);
}

// Every fill rebuilds the statement from the controls' current state and runs it again.
void RankHistoryPage::fillPage()
{
    btnRefreshRankingsClick();
}

widgets::DataGrid* RankHistoryPage::clipboardGrid() const
{
    return dxDBGrid2;
}

std::string RankHistoryPage::RankHistorySql(const std::string& keywordFilter, bool exactKeyword,
                                            bool hideCompetitors, bool showRankingHistory)
{
    std::string sql =
        "select kr.seqid,kr.datecreated,kr.ranking,kr.lastranking,kr.engineid, k.keyword,k.searchcount,k.keywordid, "
        "s.site, s.siteid,s.sitetype,e.shortname as engine from sites s join keywords k on k.clientid=s.clientid join "
        "KEYWORDRANKINGS kr on (kr.keywordid=k.keywordid and kr.siteid=s.siteid) join keywordengines e on "
        "e.engineid=kr.engineid where s.clientid=0";
    // An empty filter adds no keyword condition; otherwise quotes in the text are escaped by
    // EscapeQuotes before it goes between single quotes, and the non-exact form matches the text
    // anywhere in the keyword.
    if (!keywordFilter.empty()) {
        const std::string text = EscapeQuotes(keywordFilter);
        if (exactKeyword)
            sql += " and k.keyword='" + text + "'";
        else
            sql += " and k.keyword like '%" + text + "%'";
    }
    if (hideCompetitors)
        sql += " and s.sitetype <> 'Competitor' ";
    // With history the rows are limited to datecreated after TODAY minus 365, otherwise after
    // TODAY minus 6; for example RankHistorySql("", false, true, false) appends the competitor
    // condition and then the minus 6 limit.
    if (showRankingHistory)
        sql += " and kr.datecreated>'TODAY'-365";
    else
        sql += " and kr.datecreated>'TODAY'-" + std::to_string(6);
    return sql;
}

std::int32_t RankHistoryPage::RankHistoryTraffic(std::int64_t searchcount, std::int64_t ranking, std::int64_t engineid)
{
    std::int32_t clicks = 0;
    // A position or engine outside the range skips the estimate and passes 0 to DisplayClicks;
    // only ranking and engineid are range-checked, searchcount is cast to 32 bits as it is.
    if (ranking >= FirstPosition && ranking <= LastPosition && engineid >= FirstEngine && engineid <= LastEngine)
        clicks = EstimatedClicks(static_cast<std::int32_t>(searchcount), static_cast<int>(ranking),
                                 static_cast<int>(engineid));
    return DisplayClicks(clicks);
}

void RankHistoryPage::btnRefreshRankingsClick()
{
    RunHandler([this] {
        // Closed first: when the statement fails, the page stays empty.
        qryRankHistory.close();
        dsRankHistory->clear();
        qryRankHistory.setSql(RankHistorySql(edKeywordFilter->text().toStdString(), cbExactKeyword->isChecked(),
                                             cbHideCompetitors->isChecked(), cbShowRankingHistory->isChecked()));
        dsRankHistory->openAndLoad(qryRankHistory);
    });
}

void RankHistoryPage::cbExactKeywordClick()
{
    btnRefreshRankingsClick();
}

void RankHistoryPage::cbHideCompetitorsClick()
{
    btnRefreshRankingsClick();
}

void RankHistoryPage::cbShowRankingHistoryClick()
{
    btnRefreshRankingsClick();
}

void RankHistoryPage::btnRankClipboardClick()
{
    // Errors are reported by RunHandler instead of leaving the slot.
    RunHandler([this] { dxDBGrid2->copyToClipboard(); });
}

int RankHistoryPage::currentRow() const
{
    const QTreeView* view = dxDBGrid2->view();
    // Without a GridProxyModel on the view no source row can be mapped, so -1 is returned.
    const auto* proxy = qobject_cast<const widgets::GridProxyModel*>(view->model());
    if (!proxy)
        return -1;
    QModelIndex index = view->currentIndex();
    // A focused group row stands for its first row.
    while (index.isValid() && proxy->isGroup(index))
        index = proxy->index(0, 0, index);
    // Nested groups are descended level by level through their first child; a group with no
    // children gives an invalid index and so -1.
    return index.isValid() ? proxy->sourceRow(index) : -1;
}

qint64 RankHistoryPage::currentInteger(int row, const char* field) const
{
    // The field is looked up by name on each call; a missing field reads 0 just like a missing
    // row.
    const int f = dsRankHistory->fieldIndex(QString::fromLatin1(field));
    if (row < 0 || f < 0)
        return 0; // no current row: a field reads 0
    return dsRankHistory->value(row, f).toLongLong();
}

void RankHistoryPage::btnRankHistoryGraphClick()
{
    RunHandler([this] {
        // Without a graph window the click does nothing.
        TfrmGraphs* graphs = frmMain().graphWindow();
        if (!graphs)
            return;
        const int row = currentRow();
        // With no current row both ids are 0, and ShowRankGraph is still called with them.
        const int keywordid = static_cast<int>(currentInteger(row, "keywordid"));
        const int siteid = static_cast<int>(currentInteger(row, "siteid"));
        graphs->ShowRankGraph(siteid, keywordid);
        // The window is raised, activated and focused so it comes to the front with the new graph.
        graphs->raise();
        graphs->activateWindow();
        graphs->setFocus();
    });
}

void RankHistoryPage::btnRankingDefaultViewClick()
{
    RunHandler([this] { RestoreDefaultView(*dxDBGrid2); });
}

void RankHistoryPage::RestoreDefaultView(widgets::DataGrid& grid)
{
    // The batch wraps both steps so the ungrouped grid without columns is never painted in
    // between; updates return when it leaves scope, also when LoadGridDefaults throws.
    BatchUpdate batch(grid);
    UngroupColumns(grid);
    LoadGridDefaults(grid);
}

void RankHistoryPage::UngroupColumns(widgets::DataGrid& grid)
{
    grid.ungroupAll();
}

void RankHistoryPage::LoadGridDefaults(widgets::DataGrid& grid)
{
    // The resource is chosen by the main window's class name, not this page's, since the grid's
    // record is read from the window's definition.
    const QString path = FormResourcePath(formClassName(frmMain()));
    if (path.isEmpty()) {
        grid.setDefinition({}); // no definition: the grid is left without columns
        return;
    }
    QFile stream(path);
    // A resource that cannot be opened throws FormStreamError, which the callers here run inside
    // RunHandler to show.
    if (!stream.open(QIODevice::ReadOnly))
        throw FormStreamError("The window definition " + path.toStdString() + " cannot be read");
    // FindGridDefinition looks for a record of class GridFormClass named like this grid's object
    // name, dxDBGrid2, and returns its offset, negative when there is none.
    const qint64 position = FindGridDefinition(QString::fromLatin1(GridFormClass), grid.objectName(), stream);
    if (position < 0) {
        grid.setDefinition({});
        return;
    }
    stream.seek(position);
    // Read whole before the grid changes, so that a damaged definition leaves the grid as it was.
    const GridFormDefinition read = ReadGridDefinition(stream);
    // An empty data source name, a name not found, or a component that is not a TableModel all
    // leave the grid with no source.
    widgets::TableModel* source = nullptr;
    if (!read.dataSource.isEmpty())
        source = qobject_cast<widgets::TableModel*>(FindComponent(read.dataSource));
    grid.setDefinition({}); // the old columns go
    // Columns are cleared before the source changes so no old column is shown against the new
    // model; the new definition is then applied on top of it.
    grid.setSource(source);
    grid.setDefinition(read.definition);
}

QObject* RankHistoryPage::FindComponent(const QString& name) const
{
    // The page is searched before the main window, each root checked itself and then all its
    // descendants at any depth; the first match wins, so a name on the page hides the same name in
    // the window.
    for (const QObject* root : {static_cast<const QObject*>(this), static_cast<const QObject*>(&frmMain())}) {
        if (root->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return const_cast<QObject*>(root);
        for (QObject* child : root->findChildren<QObject*>())
            if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return child;
    }
    return nullptr;
}

} // namespace quorist::desktop

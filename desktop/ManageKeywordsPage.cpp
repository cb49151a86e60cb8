/*
 * Builds the Manage Keywords page and keeps its keyword grid and pending-ranking count current.
 * The constructor lays out a grid over a model loaded from qryKeywordList, the buttons, the hidden
 * count labels, the chart and the check box, and wires their signals to the page's slots. fillPage
 * reloads the list through reopenKeywordList, which keeps focus on the same keyword and graphs
 * only a real row change. It then counts client 0's keywords with no rank date to start or stop
 * the refresh timer. Each timer tick calls the main window's dxPageControl1Change, and a fill that
 * finds no keyword left stops the timer.
 */
#include "desktop/ManageKeywordsPage.h"

#include "desktop/KeywordChart.h"
#include "desktop/TdmMain.h"
#include "desktop/TfrmMain.h"
#include "widgets/DataGrid.h"
#include "widgets/GridDefinition.h"
#include "widgets/QueryModel.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace quorist::desktop {

namespace {

// The hidden KEYWORDID column is the grid's key field. Header sorting can show rows in an order
// other than the model's, so the page reads and sets focus by source row.
widgets::GridDefinition keywordListDefinition()
{
    widgets::GridDefinition def;
    widgets::GridColumnDef id;
    id.fieldName = QStringLiteral("KEYWORDID");
    id.visible = false;
    widgets::GridColumnDef keyword;
    keyword.fieldName = QStringLiteral("KEYWORD");
    keyword.caption = QStringLiteral("Keyword");
    keyword.width = 180;
    widgets::GridColumnDef checked;
    checked.fieldName = QStringLiteral("LASTRANKDATE");
    checked.caption = QStringLiteral("Rank Last Checked");
    checked.width = 125; // a date column: the system's short date
    widgets::GridColumnDef searches;
    searches.fieldName = QStringLiteral("SEARCHCOUNT");
    searches.caption = QStringLiteral("Est. Monthly Searches");
    searches.width = 145;
    searches.alignment = Qt::AlignRight | Qt::AlignVCenter;
    def.columns = {id, keyword, checked, searches};
    def.options.headerSort = true;
    def.options.incrementalSearch = true;
    def.options.keyField = QStringLiteral("KEYWORDID");
    return def;
}

// Every button gets the object name given and a minimum width of 125.
QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumWidth(125);
    return button;
}

// The value of `field` in the grid's focused row; nothing when no row has focus or the table
// has no such field.
std::optional<QVariant> focusedValue(const widgets::DataGrid& grid, const widgets::QueryModel& table,
                                     const QString& field)
{
    // The row must lie below recordCount, so a focus past the end of a shorter reloaded table
    // yields nothing instead of a read out of range.
    const int row = grid.focusedSourceRow();
    const int index = table.fieldIndex(field);
    if (row < 0 || index < 0 || row >= table.recordCount())
        return std::nullopt;
    return table.value(row, index);
}

} // namespace

ManageKeywordsPage::ManageKeywordsPage(TfrmMain& frmMain)
    : MainPage(frmMain)
    , qryKeywordList(frmMain.dm().dbMain)
{
    setObjectName(QStringLiteral("tabManageKeywords"));
    // The :clientid parameter is bound on each reopen, always to 0, matching the literal
    // clientid=0 of the count query in fillPage.
    qryKeywordList.setSql("select * from keywords where clientid=:clientid and isactive='Y' order by keyword");

    auto* layout = new QVBoxLayout(this);

    auto* upper = new QHBoxLayout;
    dsKeywordList = new widgets::QueryModel(this);
    dxGridKeywordList = new widgets::DataGrid(this);
    dxGridKeywordList->setObjectName(QStringLiteral("dxGridKeywordList"));
    dxGridKeywordList->setSource(dsKeywordList);
    dxGridKeywordList->setDefinition(keywordListDefinition());
    upper->addWidget(dxGridKeywordList, 1);

    auto* buttons = new QVBoxLayout;
    Button1 = makeButton(QStringLiteral("&Add Keyword"), "Button1", this);
    btnManageDeleteKeyword = makeButton(QStringLiteral("&Delete Keyword"), "btnManageDeleteKeyword", this);
    btnManageKeywordRecheck = makeButton(QStringLiteral("&Update Rankings"), "btnManageKeywordRecheck", this);
    buttons->addWidget(Button1);
    buttons->addWidget(btnManageDeleteKeyword);
    buttons->addWidget(btnManageKeywordRecheck);
    buttons->addSpacing(12);
    labManageKeywordsStats1 = new QLabel(QStringLiteral("Building keyword stats:"), this);
    labManageKeywordsStats1->setObjectName(QStringLiteral("labManageKeywordsStats1"));
    labManageKeywordsStats2 = new QLabel(QStringLiteral("0 remaining"), this);
    labManageKeywordsStats2->setObjectName(QStringLiteral("labManageKeywordsStats2"));
    for (QLabel* label : {labManageKeywordsStats1, labManageKeywordsStats2}) {
        label->setAlignment(Qt::AlignHCenter);
        // Both labels start hidden; only fillPage shows them, and only when keywords still await
        // ranking.
        label->hide();
        buttons->addWidget(label);
    }
    buttons->addStretch(1);
    upper->addLayout(buttons);
    layout->addLayout(upper, 1);

    // The chart gets the main window and this page; the row-change and check-box slots reach it by
    // casting DBChart1 back to KeywordChart.
    DBChart1 = new KeywordChart(frmMain, *this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    layout->addWidget(DBChart1, 1);

    cbManageShowGraphs = new QCheckBox(QStringLiteral("Graph Rank History"), this);
    cbManageShowGraphs->setObjectName(QStringLiteral("cbManageShowGraphs"));
    // Set before the toggled connection below exists, so construction graphs nothing.
    cbManageShowGraphs->setChecked(true);
    layout->addWidget(cbManageShowGraphs);

    // Created stopped; fillPage starts it when keywords remain and stops it when none do.
    timerManageKeywordProgress = new QTimer(this);
    timerManageKeywordProgress->setObjectName(QStringLiteral("timerManageKeywordProgress"));
    timerManageKeywordProgress->setInterval(RefreshInterval);
    timerManageKeywordProgress->setTimerType(Qt::PreciseTimer); // a steady 45 s period

    connect(Button1, &QPushButton::clicked, this, &ManageKeywordsPage::Button1Click);
    connect(btnManageDeleteKeyword, &QPushButton::clicked, this, &ManageKeywordsPage::btnManageDeleteKeywordClick);
    connect(btnManageKeywordRecheck, &QPushButton::clicked, this, &ManageKeywordsPage::btnManageKeywordRecheckClick);
    connect(dxGridKeywordList, &widgets::DataGrid::doubleClicked, this, &ManageKeywordsPage::dxGridKeywordListDblClick);
    // Each focus change graphs the keyword now current.
    connect(dxGridKeywordList, &widgets::DataGrid::focusedRowChanged, this, &ManageKeywordsPage::dxGridKeywordListChangeNode);
    // Also when code changes the state, as the keyword operations rely on.
    connect(cbManageShowGraphs, &QCheckBox::toggled, this, &ManageKeywordsPage::cbManageShowGraphsClick);
    connect(timerManageKeywordProgress, &QTimer::timeout, this, &ManageKeywordsPage::timerManageKeywordProgressTimer);
}

ManageKeywordsPage::~ManageKeywordsPage()
{
    // Nothing reacts to the grid any more (its row change graphs through the main window,
    // gone by now); it lets go of its model before that goes.
    disconnect(dxGridKeywordList, nullptr, this, nullptr);
    dxGridKeywordList->setSource(nullptr);
}

void ManageKeywordsPage::fillPage()
{
    // Reloads first, so the grid shows the current list even when the count query below fails.
    reopenKeywordList();

    TdmMain& data = dm();
    // When the count query fails, the timer and labels keep their previous state, and qryWork is
    // still closed below.
    if (data.OpenQuery("select count(keywordid) as thecount from keywords where clientid=0 and lastrankdate is null")) {
        const auto remaining = data.qryWork.fieldByName("thecount").asInteger();
        // Example: 3 keywords without lastrankdate show "3 remaining" and keep the timer going; a
        // count of 0 hides both labels and stops it.
        if (remaining <= 0) {
            timerManageKeywordProgress->stop();
            labManageKeywordsStats1->hide();
            labManageKeywordsStats2->hide();
        } else {
            // A running timer keeps its period: a fill does not restart it.
            if (!timerManageKeywordProgress->isActive())
                timerManageKeywordProgress->start();
            labManageKeywordsStats2->setText(QString::number(remaining) + QStringLiteral(" remaining"));
            labManageKeywordsStats1->show();
            labManageKeywordsStats2->show();
        }
    }
    data.qryWork.close();
}

widgets::DataGrid* ManageKeywordsPage::clipboardGrid() const
{
    return dxGridKeywordList;
}

void ManageKeywordsPage::reopenKeywordList()
{
    // Captured before the close, while the old rows still give the focused keyword; -1 when the
    // list was empty.
    const int current = currentKeywordId();
    {
        // The reload passes through the first row on its way back to the current one; only
        // where it ends counts as a row change.
        const QSignalBlocker quiet(dxGridKeywordList);
        qryKeywordList.close();
        qryKeywordList.setParam("clientid", 0);
        qryKeywordList.open();
        dsKeywordList->load(qryKeywordList);

        const int row = keywordRow(current);
        if (row >= 0) {
            dxGridKeywordList->setFocusedSourceRow(row);
        } else {
            const std::vector<int> shown = dxGridKeywordList->shownRows();
            if (!shown.empty())
                dxGridKeywordList->setFocusedSourceRow(shown.front());
        }
    }
    // The blocker silenced the grid's own signal, so a real change is graphed here, once. Example:
    // keyword 7 is deleted and focus lands on keyword 3; because 3 differs from 7, the chart
    // follows. An empty list before and after stays at -1 and graphs nothing.
    if (currentKeywordId() != current)
        dxGridKeywordListChangeNode();
}

int ManageKeywordsPage::keywordRow(int keywordId) const
{
    // -1, the id of no current keyword, is never searched for.
    if (keywordId < 0)
        return -1;
    const int field = dsKeywordList->fieldIndex(QStringLiteral("KEYWORDID"));
    if (field < 0)
        return -1;
    // Linear search in source order; the first row holding the id wins.
    for (int row = 0; row < dsKeywordList->recordCount(); ++row) {
        if (dsKeywordList->value(row, field).toLongLong() == keywordId)
            return row;
    }
    return -1;
}

int ManageKeywordsPage::currentKeywordId() const
{
    const auto id = focusedValue(*dxGridKeywordList, *dsKeywordList, QStringLiteral("KEYWORDID"));
    // The 64-bit value is narrowed to int.
    return id ? static_cast<int>(id->toLongLong()) : -1;
}

QString ManageKeywordsPage::currentKeyword() const
{
    const auto keyword = focusedValue(*dxGridKeywordList, *dsKeywordList, QStringLiteral("KEYWORD"));
    // Empty text when no row has focus or the table has no KEYWORD field.
    return keyword ? keyword->toString() : QString();
}

void ManageKeywordsPage::timerManageKeywordProgressTimer()
{
    // The main window's page change handler refills the page; a fill that finds no keyword left
    // stops this timer.
    frmMain().dxPageControl1Change();
}

} // namespace quorist::desktop

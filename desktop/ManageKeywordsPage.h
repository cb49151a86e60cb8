#pragma once
// The Manage Keywords page: client 0's active keywords, the buttons that add, delete and
// re-check them, the count of keywords still awaiting their ranking (refreshed every 45 s
// while any remain) and the current keyword's ranking chart.
//
// The page's layout, fill and refresh timer are in ManageKeywordsPage.cpp; the keyword
// operations behind its buttons, double-click, row change and check box are in
// ManageKeywordsHandlers.cpp.

#include "desktop/MainPage.h"
#include "shared/Database.h"

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

class QChartView;

namespace quorist::widgets {
class DataGrid;
class QueryModel;
}

namespace quorist::desktop {

class ManageKeywordsPage final : public MainPage {
    Q_OBJECT
public:
    static constexpr int RefreshInterval = 45000; // ms

    explicit ManageKeywordsPage(TfrmMain& frmMain);
    ~ManageKeywordsPage() override;

    // Reopens the keyword list, counts the keywords awaiting ranking and decides the
    // refresh state: waiting (labels shown, timer running) or idle (labels hidden, timer off).
    void fillPage() override;
    widgets::DataGrid* clipboardGrid() const override;

    // Runs the keyword list's select again; the current row stays on the same keyword
    // when it is still listed, else it goes to the first row.
    void reopenKeywordList();
    // The current keyword of the list: its keywordid (-1 when none) and its text.
    int currentKeywordId() const;
    QString currentKeyword() const;

    // "select * from keywords where clientid=:clientid and isactive='Y' order by keyword"
    db::Query qryKeywordList;
    widgets::QueryModel* dsKeywordList = nullptr;
    widgets::DataGrid* dxGridKeywordList = nullptr;

    QPushButton* Button1 = nullptr;                 // "&Add Keyword"
    QPushButton* btnManageDeleteKeyword = nullptr;  // "&Delete Keyword"
    QPushButton* btnManageKeywordRecheck = nullptr; // "&Update Rankings"
    QLabel* labManageKeywordsStats1 = nullptr;      // "Building keyword stats:"
    QLabel* labManageKeywordsStats2 = nullptr;      // n + " remaining"
    QChartView* DBChart1 = nullptr;                 // the current keyword's ranking history
    QCheckBox* cbManageShowGraphs = nullptr;        // "Graph Rank History"
    QTimer* timerManageKeywordProgress = nullptr;   // 45 s, off at first

    // The keyword id last graphed from the list; -1 at first.
    int LastGraphKeywordId = -1;

public slots:
    void Button1Click();
    void btnManageDeleteKeywordClick();
    void btnManageKeywordRecheckClick();
    void dxGridKeywordListDblClick();
    void dxGridKeywordListChangeNode();
    void cbManageShowGraphsClick();
    void timerManageKeywordProgressTimer();

private:
    int keywordRow(int keywordId) const;
};

} // namespace quorist::desktop

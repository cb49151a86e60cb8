#pragma once
// The Rank History page: the recorded rankings of client 0's sites with the estimated
// traffic each brings; rebuilt from the database every time it is shown. The grid's
// design-time layout comes from the main window's form definition (a resource), read when
// the page is created and again by "Default View".

#include "desktop/MainPage.h"
#include "shared/Database.h"

#include <QString>

#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quorist::widgets {
class DataGrid;
class QueryModel;
}

namespace quorist::desktop {

class RankHistoryPage final : public MainPage {
    Q_OBJECT
public:
    // The class name that grid records carry in form definitions.
    static constexpr const char* GridFormClass = "TdxDBGrid";

    explicit RankHistoryPage(TfrmMain& frmMain);
    ~RankHistoryPage() override;

    void fillPage() override;
    widgets::DataGrid* clipboardGrid() const override;

    // The statement of the page for a filter text and the three check boxes.
    static std::string RankHistorySql(const std::string& keywordFilter, bool exactKeyword, bool hideCompetitors,
                                      bool showRankingHistory);
    // The traffic estimate of one ranking row: the estimated clicks of the position on the
    // engine (0 outside positions 1..100 and engines 1..4) as the desktop shows them.
    static std::int32_t RankHistoryTraffic(std::int64_t searchcount, std::int64_t ranking, std::int64_t engineid);

    // Default View: ungroups, drops the columns and reads the grid again from the window's
    // form definition, laying it out once at the end.
    void RestoreDefaultView(widgets::DataGrid& grid);
    void UngroupColumns(widgets::DataGrid& grid);
    // Finds the window's definition among the program's resources and reads the grid's record
    // from it; without the definition or the record the grid stays as it is. A damaged
    // definition raises FormStreamError.
    void LoadGridDefaults(widgets::DataGrid& grid);

    // Controls (names as in the window's definition).
    QLineEdit* edKeywordFilter = nullptr;
    QCheckBox* cbExactKeyword = nullptr;
    QCheckBox* cbHideCompetitors = nullptr;
    QCheckBox* cbShowRankingHistory = nullptr;
    QPushButton* btnRefreshRankings = nullptr;
    QPushButton* btnRankHistoryGraph = nullptr;
    QPushButton* btnRankClipboard = nullptr;
    QPushButton* btnRankingDefaultView = nullptr;
    widgets::DataGrid* dxDBGrid2 = nullptr;

    // The statement; its rows go into dsRankHistory in one pass as they are fetched (the
    // query keeps none), the calculated field Traffic computed for each row as it is read.
    db::Query qryRankHistory;
    widgets::QueryModel* dsRankHistory = nullptr;

public slots:
    // Rebuilds the statement from the filter controls and runs it.
    void btnRefreshRankingsClick();
    void cbExactKeywordClick();
    void cbHideCompetitorsClick();
    void cbShowRankingHistoryClick();
    void btnRankClipboardClick();
    void btnRankHistoryGraphClick();
    void btnRankingDefaultViewClick();

private:
    // A component of the window by name, case-blind (this page's first, then the window's).
    QObject* FindComponent(const QString& name) const;
    // The source row the grid's focus stands on: a data row, or the first row of a focused
    // group; -1 when there is none.
    int currentRow() const;
    qint64 currentInteger(int row, const char* field) const;
};

} // namespace quorist::desktop

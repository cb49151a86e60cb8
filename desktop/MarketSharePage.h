#pragma once
// The Market Share page: the domains drawing the most estimated free traffic for the
// tracked keywords (site domains in red, wherever they stand), and below them the focused
// domain's clicks per keyword; rebuilt each time the page is shown.

#include "desktop/MainPage.h"

#include <QColor>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;

namespace quorist::widgets {
class DataGrid;
class MemData;
class TableModel;
}

namespace quorist::desktop {

class MarketShareBuilder;

// The idnum of the domain row whose breakdown was built last (by a focus change, the page
// being shown or the report); -1 at first. Lives as long as the process.
extern int LastBreakdownIdnum;

class MarketSharePage final : public MainPage {
    Q_OBJECT
public:
    static constexpr int Panel2Height = 174;
    static constexpr int CaptionStripHeight = 28;

    explicit MarketSharePage(TfrmMain& frmMain);
    ~MarketSharePage() override;

    // Rebuilds the domain table, then the breakdown of its first row when it has one.
    void fillPage() override;
    widgets::DataGrid* clipboardGrid() const override;

    // Refills the domain table and leaves its cursor on the first row.
    void BuildMarketShare();
    // Names the domain table's current row in the caption strip, refills the keyword
    // breakdown of the given domain (callers pass that row's domainname) and records the
    // row's idnum in LastBreakdownIdnum.
    void BuildKeywordBreakdown(const QString& domainname);

    // The grid's cell colour hook: pure red for every cell of a site domain's row.
    QColor dxDBGrid4CustomDrawCell(const widgets::TableModel& source, int sourceRow, int column) const;

    widgets::MemData* mdMarketShare = nullptr;
    widgets::MemData* mdMarketShareByKeyword = nullptr;
    widgets::DataGrid* dxDBGrid4 = nullptr; // the domains
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* panelKeywordBreakdown = nullptr;
    widgets::DataGrid* dxDBGrid3 = nullptr; // the focused domain's keywords
    QMenu* PopupMenu1 = nullptr;
    QAction* Copytoclipboard1 = nullptr;

public slots:
    // The focused row of the domain grid changed: builds that row's breakdown unless the
    // table is being rebuilt or the row's breakdown was the last one this handler built.
    void dxDBGrid4ChangeNode(int sourceRow);
    // Puts every row of the breakdown grid on the clipboard.
    void Copytoclipboard1Click();

private:
    std::unique_ptr<MarketShareBuilder> m_builder;
};

} // namespace quorist::desktop

/*
 * Builds the Market Share page and wires it to the builder. The domain grid shows mdMarketShare,
 * the keyword grid under it shows mdMarketShareByKeyword, and the builder refills both tables. A
 * focus change in the domain grid reaches dxDBGrid4ChangeNode, which rebuilds the breakdown unless
 * the main form's BuildingMarketShare flag is set or LastBreakdownIdnum already names that row.
 * The tables get their fields before the builder and the grids are given them, and the destructor
 * detaches the grids from the tables.
 */
#include "desktop/MarketSharePage.h"

#include "desktop/ExceptionBox.h"
#include "desktop/MarketShareBuilder.h"
#include "desktop/TfrmMain.h"
#include "widgets/DataGrid.h"
#include "widgets/ElidedLabel.h"
#include "widgets/GridDefinition.h"
#include "widgets/MemData.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace quorist::desktop {

// Shared with the report, which rebuilds breakdowns through BuildKeywordBreakdown; a value equal
// to the focused row's idnum makes the focus handler skip the rebuild.
int LastBreakdownIdnum = -1;

namespace {

// Band 0 is the first band ("Site Information" in the domain grid), band 1 the second, which holds
// the click figures.
widgets::GridColumnDef column(const char* field, const char* caption, int width, int band = 0)
{
    widgets::GridColumnDef c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = QString::fromLatin1(caption);
    c.width = width;
    c.bandIndex = band;
    return c;
}

// The field stays in the grid definition without being seen; the colour hook finds selectedSite
// through such a column.
widgets::GridColumnDef hidden(const char* field)
{
    widgets::GridColumnDef c = column(field, field, 40);
    c.visible = false;
    return c;
}

// Read-only grids, sortable by header and searchable by typing; keyField names the field that
// identifies a row.
widgets::GridOptions gridOptions(const char* keyField)
{
    widgets::GridOptions o;
    o.showBands = true;
    o.headerSort = true;
    o.incrementalSearch = true;
    o.editing = false;
    o.keyField = QString::fromLatin1(keyField);
    return o;
}

widgets::GridDefinition domainGridDefinition()
{
    widgets::GridDefinition def;
    def.bands = {{QStringLiteral("Site Information"), 0, Qt::AlignLeft, true},
                 {QStringLiteral("Estimated Monthly \"Free Traffic\" Clicks"), 0, Qt::AlignLeft, true}};
    // The hidden selectedSite column must stay in this list: without it the colour hook returns no
    // colour for any row.
    def.columns = {column("position", "Position", 55),  column("domainname", "Domain", 200),
                   hidden("RecId"),                       hidden("selectedSite"),
                   column("searchav", "AltaVista", 62, 1), column("searchin", "Inktomi", 62, 1),
                   column("searchgo", "Google", 62, 1),    column("searchfa", "FAST", 62, 1),
                   column("clicks", "Total", 62, 1),       column("sharepercent", "%", 50, 1)};
    def.options = gridOptions("domainname");
    return def;
}

widgets::GridDefinition keywordGridDefinition()
{
    widgets::GridDefinition def;
    def.columns = {column("keyword", "Keyword", 200), column("searchav", "AltaVista", 62),
                   column("searchin", "Inktomi", 62), column("searchgo", "Google", 62),
                   column("searchfa", "FAST", 62),    column("clicks", "Total", 62),
                   column("sharepercent", "%", 50)};
    def.options = gridOptions("RecId");
    // The breakdown columns all keep the default band 0, and the band strip is not shown.
    def.options.showBands = false;
    return def;
}

} // namespace

MarketSharePage::MarketSharePage(TfrmMain& frmMain)
    : MainPage(frmMain)
{
    setObjectName(QStringLiteral("tabMarketShare"));

    mdMarketShare = new widgets::MemData(this);
    mdMarketShare->setObjectName(QStringLiteral("mdMarketShare"));
    // Fields are defined while the tables are still closed, before the builder or any grid uses
    // them.
    MarketShareBuilder::DefineMarketShareFields(*mdMarketShare);
    mdMarketShareByKeyword = new widgets::MemData(this);
    mdMarketShareByKeyword->setObjectName(QStringLiteral("mdMarketShareByKeyword"));
    MarketShareBuilder::DefineKeywordBreakdownFields(*mdMarketShareByKeyword);
    // The builder gets a reference to the main form's BuildingMarketShare flag, the same flag
    // dxDBGrid4ChangeNode reads to ignore focus changes during a refill.
    m_builder = std::make_unique<MarketShareBuilder>(frmMain.dm(), *mdMarketShare, *mdMarketShareByKeyword,
                                                     frmMain.BuildingMarketShare);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    dxDBGrid4 = new widgets::DataGrid(Splitter1);
    dxDBGrid4->setObjectName(QStringLiteral("dxDBGrid4"));
    dxDBGrid4->setSource(mdMarketShare);
    dxDBGrid4->setDefinition(domainGridDefinition());
    dxDBGrid4->setCellColorHook([this](const widgets::TableModel& source, int row, int col) {
        return dxDBGrid4CustomDrawCell(source, row, col);
    });

    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    // A long domain's caption is cut to the page's width (whole in its tooltip).
    panelKeywordBreakdown = new widgets::ElidedLabel(Panel2);
    panelKeywordBreakdown->setObjectName(QStringLiteral("panelKeywordBreakdown"));
    panelKeywordBreakdown->setFixedHeight(CaptionStripHeight);
    panelKeywordBreakdown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panelKeywordBreakdown->setIndent(4);
    panelKeywordBreakdown->setTextFormat(Qt::PlainText);
    QFont captionFont = panelKeywordBreakdown->font();
    captionFont.setPixelSize(13);
    panelKeywordBreakdown->setFont(captionFont);
    QPalette captionPalette = panelKeywordBreakdown->palette();
    captionPalette.setColor(QPalette::WindowText, QColor(128, 0, 0)); // maroon
    panelKeywordBreakdown->setPalette(captionPalette);
    panelLayout->addWidget(panelKeywordBreakdown);

    dxDBGrid3 = new widgets::DataGrid(Panel2);
    dxDBGrid3->setObjectName(QStringLiteral("dxDBGrid3"));
    dxDBGrid3->setSource(mdMarketShareByKeyword);
    dxDBGrid3->setDefinition(keywordGridDefinition());
    panelLayout->addWidget(dxDBGrid3, 1);

    Splitter1->addWidget(dxDBGrid4);
    Splitter1->addWidget(Panel2);
    // Only the domain grid grows and shrinks with the page; the breakdown panel starts at
    // Panel2Height pixels.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({400, Panel2Height});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copytoclipboard1 = PopupMenu1->addAction(QStringLiteral("&Copy to clipboard"));
    Copytoclipboard1->setObjectName(QStringLiteral("Copytoclipboard1"));
    // The copy menu belongs to the breakdown grid only; the request position is in viewport
    // coordinates, hence the mapping to global ones.
    dxDBGrid3->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dxDBGrid3->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(dxDBGrid3->view()->viewport()->mapToGlobal(pos));
    });
    connect(Copytoclipboard1, &QAction::triggered, this, &MarketSharePage::Copytoclipboard1Click);
    connect(dxDBGrid4, &widgets::DataGrid::focusedRowChanged, this, &MarketSharePage::dxDBGrid4ChangeNode);
}

MarketSharePage::~MarketSharePage()
{
    // Nothing reacts to the grids any more; they let go of their tables before these go.
    disconnect(dxDBGrid4, nullptr, this, nullptr);
    dxDBGrid4->setSource(nullptr);
    dxDBGrid3->setSource(nullptr);
}

void MarketSharePage::fillPage()
{
    // The builder leaves the cursor on the first row, so the domainname read next and the idnum
    // BuildKeywordBreakdown records are that row's.
    BuildMarketShare();
    if (mdMarketShare->RecordCount() >= 1)
        BuildKeywordBreakdown(mdMarketShare->asString(QStringLiteral("domainname")));
}

widgets::DataGrid* MarketSharePage::clipboardGrid() const
{
    return dxDBGrid4;
}

void MarketSharePage::BuildMarketShare()
{
    m_builder->BuildMarketShare();
}

void MarketSharePage::BuildKeywordBreakdown(const QString& domainname)
{
    // The caption comes from the domain table's current row and not from `domainname`, so the
    // cursor must already be on that domain's row.
    panelKeywordBreakdown->setText(m_builder->BreakdownCaption());
    m_builder->BuildKeywordBreakdown(domainname);
    // Whoever built it, the breakdown shown is the current row's: a later focus on another
    // row must rebuild it, even when that row was the one this handler built last.
    if (mdMarketShare->RecNo() >= 0)
        LastBreakdownIdnum = static_cast<int>(mdMarketShare->asInteger(QStringLiteral("idnum")));
}

QColor MarketSharePage::dxDBGrid4CustomDrawCell(const widgets::TableModel& source, int sourceRow, int /*column*/) const
{
    // The hidden column bound to selectedSite says whether the row is a site domain's.
    const int siteColumn = dxDBGrid4->columnByField(QStringLiteral("selectedSite"));
    if (siteColumn < 0)
        return {};
    // The grid column index and the table's field index need not match, so the field is looked up
    // by name in the source model.
    const int field = source.fieldIndex(dxDBGrid4->definition().columns[static_cast<std::size_t>(siteColumn)].fieldName);
    if (field < 0 || sourceRow < 0 || sourceRow >= source.recordCount())
        return {};
    // Only the value 1 colours the row; any other value, a null included, gives an invalid QColor.
    if (source.value(sourceRow, field).toLongLong() == 1)
        return QColor(255, 0, 0);
    return {};
}

void MarketSharePage::dxDBGrid4ChangeNode(int sourceRow)
{
    // While the builder refills the domain table, focus changes are ignored; fillPage and the
    // report build the breakdown themselves afterwards.
    if (frmMain().BuildingMarketShare)
        return;
    RunHandler([this, sourceRow] {
        // The grid moved the table's cursor to the newly focused row.
        if (sourceRow < 0 || sourceRow >= mdMarketShare->RecordCount())
            return;
        // The cursor is set here so that the idnum, the domainname and the caption built in
        // BuildKeywordBreakdown all come from the focused row.
        mdMarketShare->setRecNo(sourceRow);
        const qint64 idnum = mdMarketShare->asInteger(QStringLiteral("idnum"));
        // Refocusing the row whose breakdown is already shown does not rebuild it.
        if (idnum == LastBreakdownIdnum)
            return;
        BuildKeywordBreakdown(mdMarketShare->asString(QStringLiteral("domainname")));
        LastBreakdownIdnum = static_cast<int>(idnum);
    });
}

void MarketSharePage::Copytoclipboard1Click()
{
    // Copies the breakdown grid, the grid whose context menu holds this action.
    RunHandler([this] { dxDBGrid3->copyAllToClipboard(); });
}

} // namespace quorist::desktop

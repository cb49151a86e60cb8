/*
 * Looks a keyword up on Google for the page's sites: runLookup fetches up to PageCount result
 * pages through the main window's PageFetcher, finds each active client-0 site on every page and
 * adds one row per position to the in-memory table mdLookupResults that the grid shows. The Go
 * button doubles as Stop; events handled while a page is prepared can set StopLookup, which ends
 * the loop before the next page, and abandonLookup lets a closing window end it. When a run
 * finishes with rows, offerTrackingAndRecord offers to track an untracked keyword and writes the
 * ranks to keywordrankings.
 */
#include "desktop/LookupPage.h"

#include "desktop/ExceptionBox.h"
#include "desktop/TdmMain.h"
#include "desktop/TfrmMain.h"
#include "shared/IniFile.h"
#include "shared/ResultParsing.h"
#include "shared/Settings.h"
#include "shared/TextHelpers.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/GridDefinition.h"
#include "widgets/MemData.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace quorist::desktop {

// Shown as rows of the results table, in its Site column alone, in place of rankings.
const QString LookupPage::NoSitesText = QStringLiteral("** No sites exist yet. **");
const QString LookupPage::AddSitesText = QStringLiteral("** Go to the options section and add sites to track **");
const QString LookupPage::NoRankingsText = QStringLiteral("** No google rankings today for these sites **");

namespace {

// The button's caption is the page's state and btnLookupGoClick branches on it: Go when idle, Stop
// while a lookup runs, Stopping (disabled) once a stop is asked.
const QString GoCaption = QStringLiteral("&Go");
const QString StopCaption = QStringLiteral("&Stop");
const QString StoppingCaption = QStringLiteral("Stopping");

// Four columns over the table's fields; thesiteid gets none and is read only when rankings are
// written.
widgets::GridDefinition resultsDefinition()
{
    auto column = [](const char* field, const char* caption, int width) {
        widgets::GridColumnDef c;
        c.fieldName = QString::fromLatin1(field);
        c.caption = QString::fromLatin1(caption);
        c.width = width;
        return c;
    };
    widgets::GridDefinition def;
    def.columns = {column("Site", "Site", 240), column("SiteType", "Site Type", 110),
                   column("FreeRank", "Current Rank", 100), column("engine", "Engine", 90)};
    def.options.headerSort = true;
    def.options.incrementalSearch = false;
    return def;
}

// The pause m_pause starts with: it blocks the calling thread, here the one running the lookup.
void sleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The hourglass while a page is fetched; put back at the latest when the scope ends.
class WaitCursor final {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Restoring early puts the cursor back before the page's later steps; m_set makes any further
    // call, the destructor's included, do nothing, so each override is popped once.
    void restore()
    {
        if (m_set) {
            QApplication::restoreOverrideCursor();
            m_set = false;
        }
    }

private:
    bool m_set = true;
};

} // namespace

LookupPage::LookupPage(TfrmMain& frmMain)
    : MainPage(frmMain)
    , qrySiteList(frmMain.dm().dbMain)
    , m_pause(sleepMilliseconds)
{
    setObjectName(QStringLiteral("tabLookup"));
    // Its :clientid parameter is set before each open in runLookup.
    qrySiteList.setSql("select * from sites where clientid=:clientid and isactive='Y'");

    mdLookupResults = new widgets::MemData(this);
    mdLookupResults->setObjectName(QStringLiteral("mdLookupResults"));
    // One row per site position found; thesiteid keeps the site's id for the ranking insert,
    // FreeRank the rank counted across pages.
    mdLookupResults->addFieldDef(QStringLiteral("Site"), widgets::FieldType::Text, 100);
    mdLookupResults->addFieldDef(QStringLiteral("SiteType"), widgets::FieldType::Text, 20);
    mdLookupResults->addFieldDef(QStringLiteral("FreeRank"), widgets::FieldType::Integer);
    mdLookupResults->addFieldDef(QStringLiteral("thesiteid"), widgets::FieldType::Integer);
    mdLookupResults->addFieldDef(QStringLiteral("engine"), widgets::FieldType::Text, 30);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Keyword:"), this));
    edKeyword = new QLineEdit(this);
    edKeyword->setObjectName(QStringLiteral("edKeyword"));
    row->addWidget(edKeyword, 1);
    btnLookupGo = new QPushButton(GoCaption, this);
    btnLookupGo->setObjectName(QStringLiteral("btnLookupGo"));
    row->addWidget(btnLookupGo);
    layout->addLayout(row);

    auto* status = new QHBoxLayout;
    Label9 = new QLabel(this);
    Label9->setObjectName(QStringLiteral("Label9"));
    QPalette palette = Label9->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Label9->setPalette(palette);
    status->addWidget(Label9, 1);
    pbLookupRanking = new QProgressBar(this);
    pbLookupRanking->setObjectName(QStringLiteral("pbLookupRanking"));
    // The bar spans all pages: page p covers p*ResultsPerPage to (p+1)*ResultsPerPage, and
    // runLookup sets it to the middle of that span while the page is fetched; with ResultsPerPage
    // 100, page index 1 shows 150 of 0 to PageCount*100.
    pbLookupRanking->setRange(0, PageCount * ResultsPerPage);
    pbLookupRanking->setFormat(QStringLiteral("%p%"));
    pbLookupRanking->setTextVisible(true);
    pbLookupRanking->hide();
    status->addWidget(pbLookupRanking, 1);
    layout->addLayout(status);

    dxDBGrid1 = new widgets::DataGrid(this);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setSource(mdLookupResults);
    dxDBGrid1->setDefinition(resultsDefinition());
    layout->addWidget(dxDBGrid1, 1);

    connect(btnLookupGo, &QPushButton::clicked, this, &LookupPage::btnLookupGoClick);
    // The page's default button: Enter reaches keyPressEvent from the keyword box, the
    // button and the grid alike, which all pass it on.
}

LookupPage::~LookupPage()
{
    // The grid goes before its table.
    dxDBGrid1->setSource(nullptr);
}

widgets::DataGrid* LookupPage::clipboardGrid() const
{
    return dxDBGrid1;
}

// Page 0 carries no start parameter; a later page starts at pageIndex*ResultsPerPage, so with
// ResultsPerPage 100 pageIndex 2 adds "&start=200".
std::string LookupPage::GoogleUrl(const std::string& host, const std::string& keyword, int pageIndex)
{
    std::string url = "http://" + host + "/search?hl=en&ie=UTF-8&oe=UTF-8&num=100&q=" + UrlEncode(keyword);
    if (pageIndex > 0)
        url += "&start=" + std::to_string(pageIndex * ResultsPerPage);
    return url;
}

void LookupPage::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter reports KeypadModifier, so it is taken only with that modifier alone; Enter
    // with Shift, Ctrl or Alt goes on to MainPage.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (enter && plain) {
        // Not while disabled ("Stopping").
        btnLookupGo->click();
        event->accept();
        return;
    }
    MainPage::keyPressEvent(event);
}

void LookupPage::btnLookupGoClick()
{
    RunHandler([this] {
        // While a lookup runs, processEvents in runLookup can deliver this click, which then finds
        // the Stop caption and only asks for the stop.
        if (btnLookupGo->text() == GoCaption)
            runLookup();
        else
            requestStop();
    });
}

void LookupPage::requestStop()
{
    // The running lookup finishes the page it is on and ends before the next one.
    StopLookup = true;
    btnLookupGo->setText(StoppingCaption);
    // Disabled until setIdle, so further clicks and Enter do nothing while the current page
    // finishes.
    btnLookupGo->setEnabled(false);
}

void LookupPage::abandonLookup()
{
    // Only while runLookup is under way: m_abandoned then keeps the loop from requesting another
    // page, suppresses the failure message and skips the tracking offer.
    if (!m_running)
        return;
    m_abandoned = true;
    StopLookup = true;
    frmMain().PageFetcher.AbortRequest();
}

// Ends every run, whether it finished, its fetch failed or a database error came, putting the
// button back to an enabled Go.
void LookupPage::setIdle()
{
    btnLookupGo->setText(GoCaption);
    btnLookupGo->setEnabled(true);
    Label9->clear();
    StopLookup = false;
}

void LookupPage::appendMessageRow(const QString& text)
{
    mdLookupResults->Append();
    mdLookupResults->setFieldValue(QStringLiteral("Site"), text);
    mdLookupResults->Post();

    // The Site column widens (it never narrows) so that the message shows whole.
    QTreeView* view = dxDBGrid1->view();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    // The width the view's style needs to draw the text as one item, font included; the Site
    // column widens only when that exceeds its current width.
    const int needed = view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
    const int column = dxDBGrid1->columnByField(QStringLiteral("Site"));
    if (needed > dxDBGrid1->columnWidth(column))
        dxDBGrid1->setColumnWidth(column, needed);
}

void LookupPage::runLookup()
{
    // The previous results go.
    if (mdLookupResults->Active())
        mdLookupResults->Close();

    StopLookup = false;
    m_abandoned = false;
    m_running = true;
    // Clears m_running on every way out, the early return and a rethrown error included, so
    // abandonLookup acts only during a run.
    struct RunningFlag {
        bool& flag;
        ~RunningFlag() { flag = false; }
    } running{m_running};
    btnLookupGo->setText(StopCaption);
    btnLookupGo->setEnabled(true);

    // Read once; an empty keyword is looked up like any other.
    const std::string keyword = Trim(edKeyword->text().toStdString());
    const std::string host =
        IniFile().ReadString(settings::SectionEngines, settings::KeyGoogle, settings::DefaultGoogle);

    pbLookupRanking->setValue(0);
    pbLookupRanking->show();

    try {
        // StopLookup is checked only here, before each page, so a stop asked during a page takes
        // effect once that page is done.
        for (int p = 0; p < PageCount && !StopLookup; ++p) {
            const int first = p * ResultsPerPage;
            // With ResultsPerPage 100, page index 1 reads "Gathering 101 to 200".
            Label9->setText(QStringLiteral("Gathering %1 to %2").arg(first + 1).arg(first + ResultsPerPage));
            pbLookupRanking->setValue(first + ResultsPerPage / 2);
            // Paint label and bar (a click waiting here only asks for the stop).
            QCoreApplication::processEvents();
            // The window closed meanwhile: no further page is requested.
            if (m_abandoned)
                break;

            const std::string url = GoogleUrl(host, keyword, p);
            // Pacing between pages; no event is handled meanwhile.
            if (p > 0)
                m_pause(std::rand() % PauseRange);

            std::string page;
            // Declared inside the loop, so the cursor is set for each page and put back at the end
            // of each pass at the latest.
            WaitCursor hourglass;
            if (!frmMain().PageFetcher.HttpGet(url, page)) {
                // The rows of earlier pages stay; nothing is offered or written.
                if (!m_abandoned)
                    widgets::Dialogs::instance().message(QStringLiteral("Unable to get google results"));
                hourglass.restore();
                pbLookupRanking->hide();
                setIdle();
                return;
            }
            hourglass.restore();

            // The site list is read afresh for every page.
            qrySiteList.setParam("clientid", 0);
            qrySiteList.open();
            // Opened only after a successful fetch, so a run abandoned before page 0 leaves the
            // table closed.
            mdLookupResults->Open();
            // With no active sites the two message rows are the whole result and no further page
            // is fetched.
            if (qrySiteList.isEmpty()) {
                appendMessageRow(NoSitesText);
                appendMessageRow(AddSitesText);
                qrySiteList.close();
                break;
            }
            appendSitePositions(page, p);
            qrySiteList.close();
        }

        pbLookupRanking->hide();
        // True when no site appeared on any fetched page; opening again covers a table left closed
        // by an early end.
        if (mdLookupResults->IsEmpty()) {
            mdLookupResults->Open();
            appendMessageRow(NoRankingsText);
        } else if (!m_abandoned) {
            offerTrackingAndRecord(keyword);
        }
        dm().qryWork.close();
        setIdle();
    } catch (...) {
        // A database error: the page goes back to Idle before the error box shows it, so
        // the button does not stay a Stop button with nothing running.
        qrySiteList.close();
        pbLookupRanking->hide();
        setIdle();
        throw;
    }
}

void LookupPage::appendSitePositions(const std::string& page, int pageIndex)
{
    // Every active site is matched against the page; a site found several times gets one row per
    // position.
    for (qrySiteList.first(); !qrySiteList.eof(); qrySiteList.next()) {
        const std::string site = qrySiteList.fieldByName("site").asString();
        std::string positions;
        FindSitePositionsGoogle(page, site, positions);
        for (int i = 0; i < ResultsPerPage; ++i) {
            // Positions come as a list in which a 0 item ends the reading, and at most
            // ResultsPerPage are taken per site.
            const int n = GetListItem(positions.c_str(), i);
            if (n == 0)
                break;
            mdLookupResults->Append();
            mdLookupResults->setFieldValue(QStringLiteral("Site"), QString::fromStdString(site));
            mdLookupResults->setFieldValue(QStringLiteral("SiteType"),
                                           QString::fromStdString(qrySiteList.fieldByName("sitetype").asString()));
            mdLookupResults->setFieldValue(QStringLiteral("thesiteid"),
                                           QVariant::fromValue<qlonglong>(qrySiteList.fieldByName("siteid").asInteger()));
            // The rank across pages: with ResultsPerPage 100, position 7 on page index 2 gives
            // 207.
            mdLookupResults->setFieldValue(QStringLiteral("FreeRank"),
                                           QVariant::fromValue<qlonglong>(ResultsPerPage * pageIndex + n));
            mdLookupResults->setFieldValue(QStringLiteral("engine"), QStringLiteral("Google"));
            mdLookupResults->Post();
        }
    }
}

void LookupPage::offerTrackingAndRecord(const std::string& keyword)
{
    TdmMain& data = dm();
    widgets::Dialogs& dialogs = widgets::Dialogs::instance();

    // The keyword alone: neither the client nor isactive.
    std::int64_t keywordId = -1;
    if (data.OpenQuery("select * from keywords where keyword='" + EscapeQuotes(keyword) + "'"))
        keywordId = data.qryWork.fieldByName("keywordid").asInteger();
    data.qryWork.close();

    if (keywordId == -1) {
        if (dialogs.confirm(QStringLiteral("You aren't currently tracking this keyword.  Would you like to start tracking it?"))) {
            // The id is drawn before the insert so the same number can key the rankings written
            // below.
            keywordId = data.GetNextId("KEYWORDS_GEN");
            if (data.ExecQuery("insert into keywords(clientid,keywordid,keyword) values (0," + std::to_string(keywordId) +
                               ",'" + EscapeQuotes(keyword) + "')")) {
                data.StartRankProcessor();
                dialogs.message(QStringLiteral("I have added '") + QString::fromStdString(keyword) +
                                QStringLiteral("' to your tracking list."));
            } else {
                dialogs.message(QStringLiteral("I wasn't able to add this to your tracking list."));
                // No keyword row carries the drawn id: nothing is recorded under it.
                keywordId = -1;
            }
        }
    }

    if (keywordId == -1)
        return;

    // Today's Google rankings of the keyword; message rows have no rank and write nothing.
    for (mdLookupResults->First(); !mdLookupResults->Eof(); mdLookupResults->Next()) {
        const qint64 rank = mdLookupResults->asInteger(QStringLiteral("FreeRank"));
        if (rank <= 0)
            continue;
        // ExecQuery's result is not checked, so a refused insert does not stop the remaining rows.
        data.ExecQuery("insert into keywordrankings(keywordid,siteid,engineid,ranking) values (" +
                       std::to_string(keywordId) + "," +
                       std::to_string(mdLookupResults->asInteger(QStringLiteral("thesiteid"))) + ",1," +
                       std::to_string(rank) + ")");
    }
}

} // namespace quorist::desktop

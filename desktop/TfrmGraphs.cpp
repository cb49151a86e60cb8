/*
 * Builds the graph window: three buttons, a hint label and a RankChartView fed by four queries,
 * one per search engine. ShowRankGraph closes all four queries, sets the chart title from the site
 * and keyword names read through the data module's qryWork, and reopens each query from one
 * template. The engine id is filled into that template for each query. Each refill, even a failed
 * one, emits queriesChanged. That signal drives loadChart, which passes the four queries to the
 * chart.
 */
#include "desktop/TfrmGraphs.h"

#include "desktop/ExceptionBox.h"
#include "desktop/RankChartView.h"
#include "desktop/TdmMain.h"
#include "desktop/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorist::desktop {


// All four queries run on the data module's single connection.
TfrmGraphs::TfrmGraphs(TdmMain& dm, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , qryRankGraph(dm.dbMain)
    , qryAltavista(dm.dbMain)
    , qryFast(dm.dbMain)
    , qryInktomi(dm.dbMain)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("frmGraphs"));
    setWindowTitle(QStringLiteral("Graphs"));
    resize(696, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    btnClipboardBitmap = new QPushButton(QStringLiteral("&Copy to clipboard"), this);
    btnClipboardBitmap->setObjectName(QStringLiteral("btnClipboardBitmap"));
    btnResetView = new QPushButton(QStringLiteral("&Reset View"), this);
    btnResetView->setObjectName(QStringLiteral("btnResetView"));
    btnClose = new QPushButton(QStringLiteral("Close Window"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    Label1 = new QLabel(QStringLiteral("Use left mouse button to zoom chart or Right mouse button to scroll"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true); // the window keeps its width
    top->addWidget(btnClipboardBitmap);
    top->addWidget(btnResetView);
    top->addWidget(btnClose);
    top->addSpacing(8);
    top->addWidget(Label1, 1);
    layout->addLayout(top);

    DBChart1 = new RankChartView(this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    layout->addWidget(DBChart1, 1);

    connect(btnClipboardBitmap, &QPushButton::clicked, this, &TfrmGraphs::btnClipboardBitmapClick);
    connect(btnResetView, &QPushButton::clicked, this, &TfrmGraphs::btnResetViewClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmGraphs::btnCloseClick);
    // Ties the redraw to the signal, so every chart fed by these queries is refreshed the same
    // way.
    connect(this, &TfrmGraphs::queriesChanged, this, &TfrmGraphs::loadChart);

    centreOnScreen(*this);
}

std::string TfrmGraphs::RankGraphTemplate(int siteid, int keywordid)
{
    // With siteid -1, the lowest ranking per date is taken over every site that is not a
    // Competitor; otherwise only the given site's rankings count.
    if (siteid == -1)
        return "select kr.datecreated,min(kr.ranking) from keywords k join KEYWORDRANKINGS kr on "
               "(kr.keywordid=k.keywordid) join sites s on s.siteid=kr.siteid where k.keywordid="
            + std::to_string(keywordid)
            + " and kr.engineid=:engineid and s.sitetype<>'Competitor' group by kr.datecreated order by "
              "kr.datecreated";
    return "select kr.datecreated,min(kr.ranking) from keywords k join KEYWORDRANKINGS kr on "
           "(kr.keywordid=k.keywordid and kr.siteid="
        + std::to_string(siteid) + ") where k.keywordid=" + std::to_string(keywordid)
        + " and kr.engineid=:engineid group by kr.datecreated order by kr.datecreated";
}

std::string TfrmGraphs::EngineStatement(const std::string& templateText, int engineid)
{
    static const std::string placeholder = ":engineid";
    const std::string digits = std::to_string(engineid);
    std::string text = templateText;
    // The search resumes after the inserted digits, so the replacement text is never searched
    // again.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + digits.size()))
        text.replace(at, placeholder.size(), digits);
    return text;
}

void TfrmGraphs::ShowRankGraph(int siteid, int keywordid)
{
    // A call with siteid -1 only refills the queries; the window stays as it is.
    if (siteid != -1 && isHidden())
        show();

    // The queries' change is announced also when a statement raised on its way.
    try {
        for (db::Query* q : {&qryRankGraph, &qryAltavista, &qryFast, &qryInktomi})
            q->close();

        QString title = QStringLiteral("Ranking History");
        if (siteid != -1) {
            // OpenQuery leaves qryWork open, so it is closed after each read; a missing row just
            // leaves that part out of the title, for example "Ranking History for 'widgets'".
            if (m_dm.OpenQuery("select site from sites where siteid=" + std::to_string(siteid)))
                title += QStringLiteral(" for '") + QString::fromStdString(m_dm.qryWork.fieldByName("site").asString())
                    + QLatin1Char('\'');
            m_dm.qryWork.close();
        }
        if (m_dm.OpenQuery("select keyword from keywords where keywordid=" + std::to_string(keywordid)))
            title += QStringLiteral(" for '") + QString::fromStdString(m_dm.qryWork.fieldByName("keyword").asString())
                + QLatin1Char('\'');
        m_dm.qryWork.close();
        DBChart1->setTitle(title);

        const std::string templateText = RankGraphTemplate(siteid, keywordid);
        // Each query gets its own engine id: qryRankGraph 1, qryFast 2, qryAltavista 3, qryInktomi
        // 4. If one open raises, the queries after it stay closed.
        const std::pair<db::Query*, int> engines[] = {
            {&qryRankGraph, 1}, {&qryFast, 2}, {&qryAltavista, 3}, {&qryInktomi, 4}};
        for (const auto& [query, engineid] : engines) {
            query->setSql(EngineStatement(templateText, engineid));
            query->open();
        }
    } catch (...) {
        // The chart redraws from whatever was opened before the error, and then the error goes on
        // to the caller.
        emit queriesChanged();
        throw;
    }
    emit queriesChanged();
}

void TfrmGraphs::loadChart()
{
    DBChart1->loadSeries(qryRankGraph, qryAltavista, qryFast, qryInktomi);
}

void TfrmGraphs::btnCloseClick()
{
    close();
}

void TfrmGraphs::btnClipboardBitmapClick()
{
    // Runs under RunHandler, the same wrapper the application's notify uses, so a failure while
    // making the image or setting the clipboard is handled there.
    RunHandler([this] { QApplication::clipboard()->setImage(DBChart1->toImage()); });
}

void TfrmGraphs::btnResetViewClick()
{
    DBChart1->resetView();
}

void TfrmGraphs::closeEvent(QCloseEvent* event)
{
    // Accepting the close of a window that is not deleted on close hides it.
    event->accept();
}

} // namespace quorist::desktop

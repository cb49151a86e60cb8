/*
 * Ties the chart to whichever graph window the main window holds: that window is reached only
 * through graphWindow(), which follows a new window's queriesChanged and redraws from its queries,
 * while both handlers run inside RunHandler.
 */
#include "desktop/KeywordChart.h"

#include "desktop/ExceptionBox.h"
#include "desktop/ManageKeywordsPage.h"
#include "desktop/TfrmGraphs.h"
#include "desktop/TfrmMain.h"

#include <QCheckBox>

namespace quorist::desktop {

KeywordChart::KeywordChart(TfrmMain& frmMain, ManageKeywordsPage& page)
    : RankChartView(&page)
    , m_frmMain(frmMain)
    , m_page(page)
{
}

TfrmGraphs* KeywordChart::graphWindow()
{
    TfrmGraphs* graphs = m_frmMain.graphWindow();
    // Attaches only on a change of window: the old one is disconnected so it no longer triggers
    // reloads, and reload() at once shows what the new one holds.
    if (graphs && graphs != m_graphs) {
        if (m_graphs)
            disconnect(m_graphs, nullptr, this, nullptr);
        m_graphs = graphs;
        connect(graphs, &TfrmGraphs::queriesChanged, this, &KeywordChart::reload);
        reload();
    }
    return graphs;
}

void KeywordChart::reload()
{
    if (!m_graphs)
        return;
    loadSeries(m_graphs->qryRankGraph, m_graphs->qryAltavista, m_graphs->qryFast, m_graphs->qryInktomi);
}

void KeywordChart::graphKeyword(TfrmGraphs& graphs, int keywordId)
{
    graphs.ShowRankGraph(-1, keywordId);
    m_page.LastGraphKeywordId = keywordId;
}

void KeywordChart::GraphOnRowChange()
{
    RunHandler([this] {
        if (!m_page.cbManageShowGraphs->isChecked())
            return;
        TfrmGraphs* graphs = graphWindow();
        if (!graphs)
            return;
        const int keywordId = m_page.currentKeywordId();
        if (keywordId != m_page.LastGraphKeywordId)
            graphKeyword(*graphs, keywordId);
    });
}

void KeywordChart::GraphCheckBoxClick()
{
    RunHandler([this] {
        if (!m_page.cbManageShowGraphs->isChecked()) {
            hide();
            return;
        }
        // Unlike a row change, the click graphs the current keyword even when it was the last one
        // graphed, and the chart shows even without a graph window.
        if (TfrmGraphs* graphs = graphWindow())
            graphKeyword(*graphs, m_page.currentKeywordId());
        show();
    });
}

void KeywordChart::showEvent(QShowEvent* event)
{
    RankChartView::showEvent(event);
    graphWindow(); // shows what the graph window's queries hold once it exists
}

} // namespace quorist::desktop

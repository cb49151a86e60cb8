#pragma once
// The Manage Keywords page's ranking chart. It shows what the graph window's four queries
// last loaded (fixed title "Ranking History") and redraws whenever the graph window refills
// them. It also graphs the list's current keyword for the user's own sites: on a row change
// of the keyword list and from the "Graph Rank History" check box, using the page's
// LastGraphKeywordId so that a row change to the keyword already graphed loads nothing.
// Before the graph window exists it graphs nothing.

#include "desktop/RankChartView.h"

#include <QPointer>

namespace quorist::desktop {

class ManageKeywordsPage;
class TfrmGraphs;
class TfrmMain;

class KeywordChart final : public RankChartView {
    Q_OBJECT
public:
    KeywordChart(TfrmMain& frmMain, ManageKeywordsPage& page);

    // The keyword list's current row changed: with the check box checked, graphs the
    // current keyword when it differs from the one last graphed.
    void GraphOnRowChange();
    // The check box was clicked or set by code: checked graphs the current keyword and shows
    // the chart; cleared hides it.
    void GraphCheckBoxClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The graph window once it exists, followed from then on.
    TfrmGraphs* graphWindow();
    void graphKeyword(TfrmGraphs& graphs, int keywordId);
    void reload();

    TfrmMain& m_frmMain;
    ManageKeywordsPage& m_page;
    QPointer<TfrmGraphs> m_graphs;
};

} // namespace quorist::desktop

#pragma once
// The graph window: a keyword's ranking over time, one line per search engine. Created
// hidden at start-up after the main window and kept for the whole run.

#include <QWidget>

namespace quorist::desktop {

class TdmMain;

class TfrmGraphs final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGraphs(TdmMain& dm, QWidget* parent = nullptr);

    // Refills the four engine series for the keyword and the site, or for the user's own
    // sites when siteid is -1; shows the window unless siteid is -1.
    void ShowRankGraph(int siteid, int keywordid);

private:
    TdmMain& m_dm;
};

} // namespace quorist::desktop

#pragma once
// The graph window: a keyword's ranking over time, one line per search engine. Created
// hidden at start-up after the main window and kept for the whole run; closing it hides it.
// Its four queries also feed the Manage Keywords page's chart: after every refill it
// announces queriesChanged() and each chart fed by them redraws.

#include "shared/Database.h"

#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

namespace quorist::desktop {

class TdmMain;
class RankChartView;

class TfrmGraphs final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGraphs(TdmMain& dm, QWidget* parent = nullptr);

    // Refills the four engine series for the keyword and the site, or for the user's own
    // sites when siteid is -1; shows the window unless siteid is -1. A database error
    // raises after the queries not yet reopened were left closed (their series empty).
    void ShowRankGraph(int siteid, int keywordid);

    // The statement of ShowRankGraph with ":engineid" still in it.
    static std::string RankGraphTemplate(int siteid, int keywordid);
    // The template with every ":engineid" replaced by the engine id's digits.
    static std::string EngineStatement(const std::string& templateText, int engineid);

    // Engine 1 (Google), 3 (AltaVista), 2 (Fast), 4 (Inktomi); closed until the first refill.
    db::Query qryRankGraph;
    db::Query qryAltavista;
    db::Query qryFast;
    db::Query qryInktomi;

    QPushButton* btnClipboardBitmap = nullptr; // "&Copy to clipboard"
    QPushButton* btnResetView = nullptr;       // "&Reset View"
    QPushButton* btnClose = nullptr;           // "Close Window"
    QLabel* Label1 = nullptr;
    RankChartView* DBChart1 = nullptr;

signals:
    // The four queries were closed and (as far as possible) reopened.
    void queriesChanged();

public slots:
    void btnCloseClick();
    void btnClipboardBitmapClick();
    void btnResetViewClick();

protected:
    // FormClose: the window only hides.
    void closeEvent(QCloseEvent* event) override;

private:
    void loadChart();

    TdmMain& m_dm;
};

} // namespace quorist::desktop

#pragma once
// The Lookup Ranking page: where the active sites stand in Google for one keyword, on
// demand. A lookup reads Google's first 1000 results as ten pages of 100 and lists every
// position of an active site; an untracked keyword is then offered for tracking, and for a
// tracked one the positions are stored as today's Google rankings. Showing the page fills
// nothing: it keeps what the last lookup left.
//
// The lookup runs on the main thread. While a page is fetched the window keeps handling
// its events (the main window's page fetcher processes them), so a click on the button
// during a lookup re-enters btnLookupGoClick, which then only asks the lookup to stop.

#include "desktop/MainPage.h"
#include "shared/Database.h"

#include <QString>

#include <functional>
#include <string>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace quorist::widgets {
class DataGrid;
class MemData;
}

namespace quorist::desktop {

class LookupPage final : public MainPage {
    Q_OBJECT
public:
    static constexpr int PageCount = 10;
    static constexpr int ResultsPerPage = 100;
    // The pause before each page after the first is drawn from 0 to PauseRange - 1 ms.
    static constexpr int PauseRange = 1500;

    // Sleeps the main thread for the given milliseconds without handling events. Tests put
    // a recorder here so the pacing is checked without waiting.
    using PauseFunction = std::function<void(int milliseconds)>;

    explicit LookupPage(TfrmMain& frmMain);
    ~LookupPage() override;

    widgets::DataGrid* clipboardGrid() const override;

    void setPauseFunction(PauseFunction pause) { m_pause = std::move(pause); }

    // The Google result-page URL of one page (0 to 9) of a keyword, on the host of the
    // settings (section "Engines", key "Google").
    static std::string GoogleUrl(const std::string& host, const std::string& keyword, int pageIndex);

    // The keyword to look up; the Manage Keywords page puts a keyword here before it
    // starts a lookup.
    QLineEdit* edKeyword = nullptr;
    // "&Go"; "&Stop" while a lookup runs; "Stopping" (disabled) once a stop was asked.
    QPushButton* btnLookupGo = nullptr;
    // Status text of the running lookup (maroon).
    QLabel* Label9 = nullptr;
    // 0 to 1000, shown as a percentage, visible only while a lookup runs.
    QProgressBar* pbLookupRanking = nullptr;
    // One row per position found (Site, SiteType, FreeRank, thesiteid, engine) or a
    // message row holding only a text in Site.
    widgets::MemData* mdLookupResults = nullptr;
    widgets::DataGrid* dxDBGrid1 = nullptr;
    // "select * from sites where clientid=:clientid and isactive='Y'"
    db::Query qrySiteList;

    // Asks the running lookup to stop before its next page.
    bool StopLookup = false;

    // Message rows.
    static const QString NoSitesText;
    static const QString AddSitesText;
    static const QString NoRankingsText;

    // The window is closing: a running lookup ends at once, its request cut, and nothing
    // more is shown, offered or written. Does nothing when no lookup runs.
    void abandonLookup();

public slots:
    // Starts a lookup of edKeyword when the caption is "&Go"; otherwise asks the running
    // lookup to stop. Errors of the database are shown in the error box.
    void btnLookupGoClick();

protected:
    // Enter that no control of the page used presses btnLookupGo as it stands (Go or Stop),
    // as a dialog's default button would be pressed.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runLookup();
    void requestStop();
    // Back to Idle: caption "&Go", button enabled, status empty, no stop asked.
    void setIdle();
    void appendMessageRow(const QString& text);
    // Appends the rows of every active site's positions on one page.
    void appendSitePositions(const std::string& page, int pageIndex);
    void offerTrackingAndRecord(const std::string& keyword);

    PauseFunction m_pause;
    bool m_running = false;
    bool m_abandoned = false;
};

} // namespace quorist::desktop

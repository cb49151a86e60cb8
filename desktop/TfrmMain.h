#pragma once
// wardview's main window: the side bar on the left, the four pages in a stacked widget and
// the main menu. It switches pages, has the shown page fill itself, runs the dialogs of the
// menu and the first-run wizard; the pages own their controls and handlers.

#include "shared/Curl.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QDialog;
class QStackedWidget;

namespace quorist::widgets {
class SideBar;
}

namespace quorist::desktop {

class TdmMain;
class TfrmGraphs;
class MainPage;
class LookupPage;
class ManageKeywordsPage;
class RankHistoryPage;
class MarketSharePage;

class TfrmMain final : public QMainWindow {
    Q_OBJECT
public:
    // Runs a dialog modally and returns its result; tests answer dialogs through it.
    using ModalRunner = std::function<int(QDialog&)>;

    // Side-bar items, in order (the item's tag is its index + 1).
    enum SideBarItem { ItemLookup = 0, ItemManageKeywords = 1, ItemRankHistory = 2, ItemMarketShare = 3 };

    // Builds the window and runs its creation steps: the first-run wizard when the sites
    // table is empty, then the Manage Keywords page is filled. The window stays hidden.
    explicit TfrmMain(TdmMain& dm, ModalRunner runModal = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TdmMain& dm() const { return m_dm; }

    // The graph window, created after this window; null until then.
    TfrmGraphs* graphWindow() const { return m_graphs; }
    // Once the graph window is set, the Manage Keywords chart graphs the list's current keyword
    // (with its box checked), which the list's first filling could not.
    void setGraphWindow(TfrmGraphs* graphs);

    // Runs a dialog owned by this window modally (the menu's dialogs, the wizard).
    int runModal(QDialog& dialog);

    // Makes a page the shown one. Showing another page runs dxPageControl1Change once;
    // the page already shown fills nothing.
    void setActivePage(MainPage* page);
    MainPage* activePage() const;
    // Highlights a side-bar item without raising its click.
    void selectSideBarItem(int index);

    // The lookup's page fetcher; while it waits, the window keeps handling its events.
    CURL PageFetcher;
    // Set and cleared by the Market Share page around each rebuild of its table.
    bool BuildingMarketShare = false;

    widgets::SideBar* dxSideBar1 = nullptr;
    QStackedWidget* dxPageControl1 = nullptr;
    LookupPage* tabLookup = nullptr;
    ManageKeywordsPage* tabManageKeywords = nullptr;
    RankHistoryPage* tabRankHistory = nullptr;
    MarketSharePage* tabMarketShare = nullptr;

    QAction* Preferences1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Copytoclipboard2 = nullptr;
    QAction* Keywords1 = nullptr;
    QAction* WebSites1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* GiveFeedback1 = nullptr;
    QAction* About1 = nullptr;

    // Addresses opened by Help, Contents and Contact Us when the settings file names none:
    // the help page shipped with the program.
    static QString defaultHelpUrl();
    static QString defaultContactUrl();

public slots:
    // Fills the page now shown; stops the Manage Keywords timer on any other page.
    void dxPageControl1Change();
    void dxSideBar1ItemClick(int index, int tag);
    void Keywords1Click();
    void Exit1Click();
    void Preferences1Click();
    void WebSites1Click();
    void About1Click();
    void Contents1Click();
    void GiveFeedback1Click();
    void Copytoclipboard2Click();
    // The market-share report on the clipboard; bound to no menu item or control.
    void Marketshare1Click();

protected:
    // A lookup still running when the window closes is cut short.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void FormCreate();

    TdmMain& m_dm;
    ModalRunner m_runModal;
    TfrmGraphs* m_graphs = nullptr;
};

} // namespace quorist::desktop

#include "desktop/TfrmMain.h"

#include "desktop/ExceptionBox.h"
#include "desktop/LookupPage.h"
#include "desktop/ManageKeywordsPage.h"
#include "desktop/MarketSharePage.h"
#include "desktop/MarketShareReport.h"
#include "desktop/RankHistoryPage.h"
#include "desktop/TdmMain.h"
#include "desktop/TfrmAbout.h"
#include "desktop/TfrmPreferences.h"
#include "desktop/TfrmSites.h"
#include "desktop/TfrmStartup.h"
#include "desktop/Resources.h"
#include "desktop/WindowPlacement.h"
#include "shared/Database.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "widgets/DataGrid.h"
#include "widgets/TableModel.h" // DataGrid.h needs it complete
#include "widgets/SideBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace quorist::desktop {

namespace {

constexpr int SideBarWidth = 70;

// Opens an address in the default browser; a page that cannot be opened is not reported.
void openWebPage(const std::string& address)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address)));
}

} // namespace

TfrmMain::TfrmMain(TdmMain& dm, ModalRunner runModal, QWidget* parent)
    : QMainWindow(parent)
    , m_dm(dm)
    , m_runModal(std::move(runModal))
{
    initResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quorist"));
    resize(720, 520);
    centreOnScreen(*this);

    // The lookup blocks in its page requests; the window keeps handling its events meanwhile.
    PageFetcher.SetProgressHook([] { QCoreApplication::processEvents(); });

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    dxSideBar1 = new widgets::SideBar(central);
    dxSideBar1->setObjectName(QStringLiteral("dxSideBar1"));
    dxSideBar1->setFixedWidth(SideBarWidth);
    // Small captions, so "Keywords" fits the narrow bar without being cut.
    QFont sideBarFont = dxSideBar1->font();
    sideBarFont.setPointSizeF(qMin(sideBarFont.pointSizeF(), 8.0));
    dxSideBar1->setFont(sideBarFont);
    dxSideBar1->addItem(QIcon(QStringLiteral(":/images/lookup.png")), QStringLiteral("Lookup Ranking"), 1);
    dxSideBar1->addItem(QIcon(QStringLiteral(":/images/keywords.png")), QStringLiteral("Manage Keywords"), 2);
    dxSideBar1->addItem(QIcon(QStringLiteral(":/images/history.png")), QStringLiteral("Ranking History"), 3);
    dxSideBar1->addItem(QIcon(QStringLiteral(":/images/marketshare.png")), QStringLiteral("Market Share"), 4);
    layout->addWidget(dxSideBar1);

    dxPageControl1 = new QStackedWidget(central);
    dxPageControl1->setObjectName(QStringLiteral("dxPageControl1"));
    tabLookup = new LookupPage(*this);
    tabManageKeywords = new ManageKeywordsPage(*this);
    tabRankHistory = new RankHistoryPage(*this);
    tabMarketShare = new MarketSharePage(*this);
    dxPageControl1->addWidget(tabLookup);
    dxPageControl1->addWidget(tabManageKeywords);
    dxPageControl1->addWidget(tabRankHistory);
    dxPageControl1->addWidget(tabMarketShare);
    // The page active when the window has been loaded.
    dxPageControl1->setCurrentWidget(tabManageKeywords);
    layout->addWidget(dxPageControl1, 1);
    setCentralWidget(central);

    buildMenu();

    connect(dxSideBar1, &widgets::SideBar::itemClicked, this, &TfrmMain::dxSideBar1ItemClick);
    connect(dxPageControl1, &QStackedWidget::currentChanged, this, &TfrmMain::dxPageControl1Change);

    // An error in the creation steps is shown and the window is still built.
    RunHandler([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    // Pages go before the rest of the window; nothing may fill them while they do.
    disconnect(dxPageControl1, nullptr, this, nullptr);
    // They go after this destructor has ended, and their handlers use this window: no signal
    // of their controls may reach them from here on (a grid losing its table while it goes
    // reports a row change, for one).
    for (MainPage* page : {static_cast<MainPage*>(tabLookup), static_cast<MainPage*>(tabManageKeywords),
                           static_cast<MainPage*>(tabRankHistory), static_cast<MainPage*>(tabMarketShare)}) {
        for (QObject* control : page->findChildren<QObject*>())
            disconnect(control, nullptr, page, nullptr);
    }
}

void TfrmMain::setGraphWindow(TfrmGraphs* graphs)
{
    m_graphs = graphs;
    // The keyword list was filled while this window was made, before there was a graph window
    // to graph its current keyword: that is done now, as a row change to it would.
    if (graphs)
        tabManageKeywords->dxGridKeywordListChangeNode();
}

void TfrmMain::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    Preferences1 = file->addAction(QStringLiteral("&Preferences"), this, &TfrmMain::Preferences1Click);
    Exit1 = file->addAction(QStringLiteral("&Exit"), this, &TfrmMain::Exit1Click);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    Copytoclipboard2 = edit->addAction(QStringLiteral("&Copy to clipboard"), this, &TfrmMain::Copytoclipboard2Click);

    QMenu* manage = menuBar()->addMenu(QStringLiteral("&Manage"));
    Keywords1 = manage->addAction(QStringLiteral("&Keywords"), this, &TfrmMain::Keywords1Click);
    WebSites1 = manage->addAction(QStringLiteral("&Web Sites"), this, &TfrmMain::WebSites1Click);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    Contents1 = help->addAction(QStringLiteral("&Contents"), this, &TfrmMain::Contents1Click);
    GiveFeedback1 = help->addAction(QStringLiteral("Contact &Us"), this, &TfrmMain::GiveFeedback1Click);
    help->addSeparator();
    About1 = help->addAction(QStringLiteral("&About"), this, &TfrmMain::About1Click);

    Preferences1->setObjectName(QStringLiteral("Preferences1"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Copytoclipboard2->setObjectName(QStringLiteral("Copytoclipboard2"));
    Keywords1->setObjectName(QStringLiteral("Keywords1"));
    WebSites1->setObjectName(QStringLiteral("WebSites1"));
    Contents1->setObjectName(QStringLiteral("Contents1"));
    GiveFeedback1->setObjectName(QStringLiteral("GiveFeedback1"));
    About1->setObjectName(QStringLiteral("About1"));
}

void TfrmMain::FormCreate()
{
    BuildingMarketShare = false;

    // Manage Keywords is already the page loaded with the window: no change, no fill yet.
    dxPageControl1->setCurrentWidget(tabManageKeywords);
    selectSideBarItem(ItemManageKeywords);

    // Any row counts, of any client, active or not. An error here ends the creation steps:
    // no wizard, and the page stays unfilled until a page is next shown.
    const bool noSites = !m_dm.OpenQuery("select siteid from sites");
    m_dm.qryWork.close();

    if (noSites) {
        TfrmStartup wizard(m_dm, this);
        runModal(wizard);
    }

    dxPageControl1Change();
}

int TfrmMain::runModal(QDialog& dialog)
{
    if (m_runModal)
        return m_runModal(dialog);
    return dialog.exec();
}

void TfrmMain::setActivePage(MainPage* page)
{
    // QStackedWidget reports a change only when the page differs from the shown one.
    dxPageControl1->setCurrentWidget(page);
}

MainPage* TfrmMain::activePage() const
{
    return static_cast<MainPage*>(dxPageControl1->currentWidget());
}

void TfrmMain::selectSideBarItem(int index)
{
    dxSideBar1->setSelectedIndex(index);
}

void TfrmMain::dxPageControl1Change()
{
    RunHandler([this] {
        MainPage* page = activePage();
        if (page != tabManageKeywords)
            tabManageKeywords->timerManageKeywordProgress->stop();
        // The Lookup page keeps what the last lookup left: it fills nothing.
        page->fillPage();
    });
}

void TfrmMain::dxSideBar1ItemClick(int /*index*/, int tag)
{
    switch (tag) {
    case 1:
        setActivePage(tabLookup);
        break;
    case 2:
        setActivePage(tabManageKeywords);
        break;
    case 3:
        setActivePage(tabRankHistory);
        break;
    case 4:
        setActivePage(tabMarketShare);
        break;
    default:
        break;
    }
}

void TfrmMain::Keywords1Click()
{
    setActivePage(tabManageKeywords);
    selectSideBarItem(ItemManageKeywords);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    tabLookup->abandonLookup();
    QMainWindow::closeEvent(event);
}

void TfrmMain::Exit1Click()
{
    close();
}

void TfrmMain::Preferences1Click()
{
    RunHandler([this] {
        TfrmPreferences dialog(this);
        runModal(dialog);
    });
}

void TfrmMain::WebSites1Click()
{
    RunHandler([this] {
        TfrmSites dialog(m_dm, this);
        runModal(dialog);
    });
}

void TfrmMain::About1Click()
{
    RunHandler([this] {
        TfrmAbout dialog(this);
        runModal(dialog);
    });
}

void TfrmMain::Contents1Click()
{
    RunHandler([] {
        const IniFile ini;
        openWebPage(ini.ReadString(settings::SectionSettings, settings::KeyContentsHelpUrl,
                                   defaultHelpUrl().toStdString()));
    });
}

void TfrmMain::GiveFeedback1Click()
{
    RunHandler([] {
        const IniFile ini;
        openWebPage(ini.ReadString(settings::SectionSettings, settings::KeyContactUsUrl,
                                   defaultContactUrl().toStdString()));
    });
}

void TfrmMain::Copytoclipboard2Click()
{
    RunHandler([this] {
        if (widgets::DataGrid* grid = activePage()->clipboardGrid())
            grid->copyAllToClipboard();
    });
}

void TfrmMain::Marketshare1Click()
{
    RunHandler([this] { RunMarketShareReport(*tabMarketShare); });
}

QString TfrmMain::defaultHelpUrl()
{
    initResources();
    // The help page travels inside the program; it is written beside the database so a
    // browser can open it as a file.
    const QString folder = QString::fromStdString(db::dataDirectory());
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("help.html"));
    QFile source(QStringLiteral(":/help.html"));
    if (source.open(QIODevice::ReadOnly)) {
        const QByteArray page = source.readAll();
        QFile target(path);
        if (target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            target.write(page);
    }
    return QUrl::fromLocalFile(path).toString();
}

QString TfrmMain::defaultContactUrl()
{
    return defaultHelpUrl() + QStringLiteral("#contact");
}

} // namespace quorist::desktop

/*
 * Edits the active sites of client 0 in a grid over SitesModel, with SitesDelegate as the in-place
 * editor. Edits stay pending in the model until a post, which happens when the user leaves the
 * changed row, adds or removes a site, or the dialog ends through done() or a close while hidden;
 * the model's afterPost signal then reaches the primary-domain check. Removing a site sets
 * isactive to N and refreshes, so the row drops out of the list. A hidden button fills
 * keywordrankings with generated values for one keyword and the current site.
 */
#include "desktop/TfrmSites.h"

#include "desktop/ExceptionBox.h"
#include "desktop/SitesDelegate.h"
#include "desktop/SitesModel.h"
#include "desktop/TdmMain.h"
#include "desktop/WindowPlacement.h"
#include "shared/Database.h"
#include "shared/TextHelpers.h"
#include "widgets/Dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace quorist::desktop {

const QString TfrmSites::NewSiteText = QStringLiteral("<Enter Site Domain>");
const QString TfrmSites::PrimaryDomainWarning =
    QStringLiteral("This doesn't appear to be a primary domain.  Make sure it doesn't start with www., etc.");

namespace {

// "mm/dd/yyyy", the date form the database reads in the generator's inserts.
std::string usDate(const db::Timestamp& day)
{
    // Sixteen bytes hold the ten characters of "mm/dd/yyyy" and the terminator; snprintf cuts any
    // longer output rather than writing past the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day.month, day.day, day.year);
    return text;
}

} // namespace

TfrmSites::TfrmSites(TdmMain& dm, QWidget* owner)
    : QDialog(owner)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("frmSites"));
    setWindowTitle(QStringLiteral("Site Management"));
    resize(289, 324);
    centreOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    Label1 = new QLabel(QStringLiteral(
        "Enter the domains of the sites you want to track keywords for. Enter the primary domain "
        "only: yourdomain.com, not www.yourdomain.com."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);

    // The model reads and writes through the main database connection; its rows are loaded in
    // FormCreate, after the signals below are connected.
    qrySites = new SitesModel(dm.dbMain, this);
    qrySites->setObjectName(QStringLiteral("qrySites"));
    m_delegate = new SitesDelegate(this);

    dxDBGrid3 = new QTableView(this);
    dxDBGrid3->setObjectName(QStringLiteral("dxDBGrid3"));
    dxDBGrid3->setModel(qrySites);
    dxDBGrid3->setItemDelegate(m_delegate);
    dxDBGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxDBGrid3->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing on a cell opens its editor, as do a double click, a click on the selected cell and
    // the edit key.
    dxDBGrid3->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    dxDBGrid3->setTabKeyNavigation(true);
    dxDBGrid3->verticalHeader()->hide();
    dxDBGrid3->verticalHeader()->setDefaultSectionSize(dxDBGrid3->fontMetrics().height() + 6);
    // Header clicks sort; the rows keep the query's order until the first click.
    dxDBGrid3->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    dxDBGrid3->setSortingEnabled(true);
    dxDBGrid3->setColumnWidth(SitesModel::ColumnSite, 161);
    dxDBGrid3->setColumnWidth(SitesModel::ColumnSiteType, 89);
    dxDBGrid3->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(dxDBGrid3, 1);

    auto* buttons = new QHBoxLayout;
    btnOptionsAddSite = new QPushButton(QStringLiteral("&Add Site"), this);
    btnOptionsAddSite->setObjectName(QStringLiteral("btnOptionsAddSite"));
    btnOptionsRemoveSite = new QPushButton(QStringLiteral("&Remove Site"), this);
    btnOptionsRemoveSite->setObjectName(QStringLiteral("btnOptionsRemoveSite"));
    Button1 = new QPushButton(QStringLiteral("&Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Dummy Data"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // The generator's button and keyword box are laid out but hidden, so the user sees three
    // buttons.
    Button2->setVisible(false);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setVisible(false);
    for (QPushButton* b : {btnOptionsAddSite, btnOptionsRemoveSite, Button1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addWidget(Button2);
    buttons->addWidget(Edit1);
    layout->addLayout(buttons);

    connect(btnOptionsAddSite, &QPushButton::clicked, this, &TfrmSites::btnOptionsAddSiteClick);
    connect(btnOptionsRemoveSite, &QPushButton::clicked, this, &TfrmSites::btnOptionsRemoveSiteClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmSites::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmSites::Button2Click);
    // Each post by the model reaches the primary-domain check.
    connect(qrySites, &SitesModel::afterPost, this, &TfrmSites::qrySitesAfterPost);
    // Row moves, by mouse, keys or setCurrentIndex, reach gridRowChanged, which posts the row
    // being left.
    connect(dxDBGrid3->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmSites::gridRowChanged);

    // An error here is shown and the dialog still opens, with an empty list.
    RunHandler([this] { FormCreate(); });
}

TfrmSites::~TfrmSites()
{
    // Nothing reacts to the view's last changes while the dialog goes.
    disconnect(dxDBGrid3->selectionModel(), nullptr, this, nullptr);
}

void TfrmSites::FormCreate()
{
    // Loads client 0's active sites and makes the first site's domain cell current.
    qrySites->open(0);
    if (qrySites->siteCount() > 0)
        dxDBGrid3->setCurrentIndex(qrySites->index(0, SitesModel::ColumnSite));
}

int TfrmSites::currentRow() const
{
    if (qrySites->siteCount() == 0)
        return -1;
    const QModelIndex current = dxDBGrid3->currentIndex();
    // An invalid current index on a non-empty list counts as row 0, so Remove Site and the
    // generator act on the first site when nothing is marked.
    return current.isValid() ? current.row() : 0;
}

void TfrmSites::commitEditor()
{
    m_delegate->commitOpenEditor();
}

void TfrmSites::postPending()
{
    // The open editor is committed first, so text still being typed is part of the post.
    commitEditor();
    qrySites->post();
}

void TfrmSites::gridRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Leaving a changed or new row posts it. A refused post keeps the user on that row.
    const int pending = qrySites->pendingRow();
    // Posts only when the row left is the pending one and the new row differs: moving from pending
    // row 2 to row 4 posts, moving within row 2 or from row 4 does not.
    if (pending < 0 || !previous.isValid() || previous.row() != pending || current.row() == pending)
        return;
    bool posted = false;
    RunHandler([&] {
        qrySites->post();
        posted = true;
    });
    // The failed post's error was shown by RunHandler; moving back raises a row change whose
    // current row is the pending one, so that change returns without posting again.
    if (!posted)
        dxDBGrid3->setCurrentIndex(qrySites->index(pending, previous.column()));
}

void TfrmSites::btnOptionsAddSiteClick()
{
    RunHandler([this] {
        // Posts the row being left first; if that post throws, RunHandler shows the error and no
        // new row is added.
        postPending();

        SitesModel::Row row;
        // The id comes from the SITES_GEN generator before the row is ever posted; the row starts
        // active, as a Main Site of client 0, holding the placeholder domain.
        row.siteid = m_dm.GetNextId("SITES_GEN");
        row.datecreated = db::Timestamp::today();
        row.clientid = 0;
        row.site = NewSiteText.toStdString();
        row.isactive = "Y";
        row.sitetype = "Main Site";
        // append returns the new row's index in the model, which the editor then opens on.
        const int added = qrySites->append(row);

        // The user types the domain over the placeholder.
        const int column = dxDBGrid3->currentIndex().isValid() ? dxDBGrid3->currentIndex().column()
                                                               : int(SitesModel::ColumnSite);
        // Keeps the column the user was in, or the domain column when nothing is current.
        const QModelIndex cell = qrySites->index(added, column);
        dxDBGrid3->setFocus();
        dxDBGrid3->setCurrentIndex(cell);
        dxDBGrid3->edit(cell);
    });
}

void TfrmSites::btnOptionsRemoveSiteClick()
{
    RunHandler([this] {
        if (qrySites->siteCount() == 0)
            return;
        // Leaving the grid for the button writes the editor's text into the row, unposted.
        commitEditor();
        if (!widgets::Dialogs::instance().confirm(QStringLiteral("Do you want to remove this site from being tracked?")))
            return;
        // Posts the edit before the row is changed, so isactive is set on the saved text.
        qrySites->post();

        // Sites are never deleted: the row stays, inactive, with its rankings.
        const int row = currentRow();
        // setField and post write N; refresh rereads only active sites, so this row leaves the
        // list.
        qrySites->setField(row, "isactive", "N");
        qrySites->post();
        qrySites->refresh();
        // Keeps the same position: with rows 0 to 3, removing row 1 makes the site that moved into
        // row 1 current, and removing row 3 makes row 2 current.
        if (qrySites->siteCount() > 0)
            dxDBGrid3->setCurrentIndex(qrySites->index(std::min(row, qrySites->siteCount() - 1), SitesModel::ColumnSite));
    });
}

void TfrmSites::qrySitesAfterPost(int row)
{
    // Changes nothing and undoes nothing: the user may correct the text, which posts again.
    const db::Value& site = qrySites->row(row).site;
    // A null domain is taken as empty text before the comparison.
    const std::string text = site.isNull() ? std::string() : site.asString();
    if (PrimaryDomain(text) != text)
        widgets::Dialogs::instance().message(PrimaryDomainWarning);
}

void TfrmSites::FormCloseQuery()
{
    RunHandler([this] { postPending(); });
}

void TfrmSites::closeEvent(QCloseEvent* event)
{
    // A shown dialog closes through done(), which posts; posting here as well would show a
    // refused post twice.
    if (!isVisible())
        FormCloseQuery();
    QDialog::closeEvent(event);
}

void TfrmSites::done(int result)
{
    // Accept, reject and Close all end here, so pending edits post before the dialog hides.
    FormCloseQuery();
    QDialog::done(result);
}

void TfrmSites::Button1Click()
{
    // close() on a shown dialog raises a close event that rejects it, which reaches done() and
    // posts.
    close();
}

void TfrmSites::Button2Click()
{
    RunHandler([this] {
        const int row = currentRow();
        if (row < 0)
            return; // no site to write rankings for
        const std::int64_t siteId = qrySites->row(row).siteid.asInteger();
        const std::string keyword = Edit1->text().toStdString();

        // Quotes in the keyword are escaped before it goes into the SQL text; no match shows a
        // message and writes nothing.
        if (!m_dm.OpenQuery("select keywordid from keywords where keyword='" + EscapeQuotes(keyword) + "'")) {
            m_dm.qryWork.close();
            widgets::Dialogs::instance().message(QStringLiteral("Keyword not found"));
            return;
        }
        const std::int64_t keywordId = m_dm.qryWork.fieldByName("keywordid").asInteger();
        m_dm.qryWork.close();

        // Seeded from the clock, so each run writes different values.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        bool falling = true; // carries over from one engine to the next
        const long today = db::Timestamp::today().daysSinceEpoch();
        for (int engine = 1; engine <= 4; ++engine) {
            // Each engine, 1 to 4, starts at a value from 50 to 99.
            int value = std::rand() % 50 + 50;
            int previous = 0;
            // 72 steps of 5 days from today minus 360 put the rows from 355 days ago up to today.
            long day = today - 360;
            for (int step = 0; step < 72; ++step) {
                // About one step in five flips the direction; each change is 0 to 9 places, and
                // the value is held within 1 to 300.
                if (std::rand() % 100 < 20)
                    falling = !falling;
                const int change = std::rand() % 10;
                value += falling ? -change : change;
                value = std::clamp(value, 1, 300);
                day += 5;
                // Outcomes are not looked at: a failed insert is passed over.
                m_dm.ExecQuery("insert into keywordrankings (keywordid,siteid,engineid,datecreated,ranking,lastranking) values (" +
                               std::to_string(keywordId) + "," + std::to_string(siteId) + "," + std::to_string(engine) +
                               ",'" + usDate(db::Timestamp::fromDaysSinceEpoch(day)) + "'," + std::to_string(value) +
                               "," + std::to_string(previous) + ")");
                // lastranking is 0 on each engine's first row and the previous step's value after
                // that.
                previous = value;
            }
        }
        widgets::Dialogs::instance().message(QStringLiteral("Created"));
    });
}

} // namespace quorist::desktop

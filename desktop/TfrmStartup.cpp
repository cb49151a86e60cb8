/*
 * Builds the first-run wizard as four pages in a stack beside a picture, with Previous, Next and
 * Finish beneath them. Moving between pages changes the stack's index, and every change runs
 * dxPageControl1Change, which sets which buttons work, which one is the default and where focus
 * goes. Finish checks the typed site, then stores its domain and each keyword through m_dm. It
 * then starts the rank processor and accepts the dialog. A refused site sends the user back to the
 * site page with nothing stored. The cancel key is swallowed, so it cannot end the wizard.
 */
#include "desktop/TfrmStartup.h"

#include "desktop/TdmMain.h"
#include "desktop/Resources.h"
#include "desktop/WindowPlacement.h"
#include "shared/TextHelpers.h"
#include "widgets/Dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorist::desktop {

namespace {

// Makes a bold caption label at one and a half times the label's default point size, in the given
// text colour; a 9 pt default becomes 13.5 pt.
QLabel* heading(const QString& text, const QColor& colour, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(alignment);
    return label;
}

QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Each page gets a vertical layout installed as its own layout, and pageLayout depends on that.
QWidget* makePage(const char* name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(page);
    return page;
}

// The static cast holds only for pages made by makePage, whose layout is a QVBoxLayout.
QVBoxLayout* pageLayout(QWidget* page)
{
    return static_cast<QVBoxLayout*>(page->layout());
}

} // namespace

// The %1 in both messages is filled with the trimmed text the user typed, not with the domain
// derived from it.
const QString TfrmStartup::NoDomainMessage = QStringLiteral(
    "\"%1\" is not a web site address. Enter your primary web site as its domain name, such as www.yourdomain.com.");
const QString TfrmStartup::SiteNotStoredMessage = QStringLiteral(
    "\"%1\" could not be stored as your web site. A web site's domain has at most 100 characters: enter your primary web site as its domain name, such as www.yourdomain.com.");

TfrmStartup::TfrmStartup(TdmMain& dm, QWidget* owner)
    : QDialog(owner)
    , m_dm(dm)
{
    initResources();
    setObjectName(QStringLiteral("frmStartup"));
    setWindowTitle(QStringLiteral("Welcome"));
    // The size is fixed before centring because centreOnScreen places the window by its current
    // size.
    setFixedSize(521, 284);
    centreOnScreen(*this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(100, 250);
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/wizard.jpg")));
    Image1->setScaledContents(true);
    layout->addWidget(Image1, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    dxPageControl1 = new QStackedWidget(this);
    dxPageControl1->setObjectName(QStringLiteral("dxPageControl1"));

    const QColor maroon(128, 0, 0);
    tabWelcome = makePage("tabWelcome", dxPageControl1);
    pageLayout(tabWelcome)->addWidget(heading(QStringLiteral("Welcome to Quorist!"), Qt::black, Qt::AlignLeft, tabWelcome));
    pageLayout(tabWelcome)->addWidget(paragraph(QStringLiteral(
        "Quorist will let you track your search engine rankings and help determine your market share of free traffic compared to the market leaders for your keywords."), tabWelcome));
    pageLayout(tabWelcome)->addWidget(paragraph(QStringLiteral("This quick startup wizard will help you get started."), tabWelcome));
    pageLayout(tabWelcome)->addStretch(1);

    tabSiteSetup = makePage("tabSiteSetup", dxPageControl1);
    pageLayout(tabSiteSetup)->addWidget(heading(QStringLiteral("Web Site Information"), maroon, Qt::AlignHCenter, tabSiteSetup));
    pageLayout(tabSiteSetup)->addWidget(paragraph(QStringLiteral("Enter your primary web site (www.yourdomain.com)"), tabSiteSetup));
    edMainWebSite = new QLineEdit(tabSiteSetup);
    edMainWebSite->setObjectName(QStringLiteral("edMainWebSite"));
    pageLayout(tabSiteSetup)->addWidget(edMainWebSite);
    pageLayout(tabSiteSetup)->addWidget(paragraph(QStringLiteral(
        "Enter your primary web site that you will be tracking keywords for.  Later you will be able to add other web sites or even competitor web sites."), tabSiteSetup));
    pageLayout(tabSiteSetup)->addStretch(1);

    tabKeywords = makePage("tabKeywords", dxPageControl1);
    pageLayout(tabKeywords)->addWidget(heading(QStringLiteral("Keywords to watch"), maroon, Qt::AlignHCenter, tabKeywords));
    pageLayout(tabKeywords)->addWidget(paragraph(QStringLiteral("Enter some of the keywords you want to watch, one keyword per line."), tabKeywords));
    memoKeywords = new QPlainTextEdit(tabKeywords);
    memoKeywords->setObjectName(QStringLiteral("memoKeywords"));
    memoKeywords->setTabChangesFocus(true);
    pageLayout(tabKeywords)->addWidget(memoKeywords, 1);
    pageLayout(tabKeywords)->addWidget(paragraph(QStringLiteral(
        "You will be able to add and remove additional keywords later, so don't stress too much about which words to choose now."), tabKeywords));

    tabFinal = makePage("tabFinal", dxPageControl1);
    pageLayout(tabFinal)->addWidget(heading(QStringLiteral("Start using Quorist!"), maroon, Qt::AlignHCenter, tabFinal));
    pageLayout(tabFinal)->addWidget(paragraph(QStringLiteral(
        "When you click finish, Quorist will start gathering data about your keyword rankings and market share.  The data is gathered in a very search-engine friendly fashion, so it may take up to 20 minutes to complete."), tabFinal));
    pageLayout(tabFinal)->addWidget(paragraph(QStringLiteral("Once completed, all your data will be maintained automatically."), tabFinal));
    pageLayout(tabFinal)->addStretch(1);

    // The order of adding gives the indices 0 to 3 that Next and Previous step through, and the
    // first page added becomes the current one.
    for (QWidget* page : {tabWelcome, tabSiteSetup, tabKeywords, tabFinal})
        dxPageControl1->addWidget(page);
    right->addWidget(dxPageControl1, 1);

    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    btnPrev = new QPushButton(QStringLiteral("&Previous"), this);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnNext = new QPushButton(QStringLiteral("&Next"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnClose = new QPushButton(QStringLiteral("&Finish"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    strip->addWidget(btnPrev);
    strip->addWidget(btnNext);
    strip->addWidget(btnClose);
    right->addLayout(strip);
    layout->addLayout(right, 1);

    connect(btnNext, &QPushButton::clicked, this, &TfrmStartup::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TfrmStartup::btnPrevClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmStartup::btnCloseClick);
    // This is connected before FormCreate runs, so every later index change, Previous and Next
    // included, resets the buttons.
    connect(dxPageControl1, &QStackedWidget::currentChanged, this, &TfrmStartup::dxPageControl1Change);

    FormCreate();
}

// The welcome page is already current because it was added first, so setCurrentWidget emits no
// change signal here. The handler is therefore called directly to set the first buttons and focus.
void TfrmStartup::FormCreate()
{
    dxPageControl1->setCurrentWidget(tabWelcome);
    dxPageControl1Change();
}

// Stops at the last page: with four pages, index 3 is the highest reached. The index change then
// triggers dxPageControl1Change.
void TfrmStartup::btnNextClick()
{
    const int page = dxPageControl1->currentIndex();
    if (page < dxPageControl1->count() - 1)
        dxPageControl1->setCurrentIndex(page + 1);
}

void TfrmStartup::btnPrevClick()
{
    const int page = dxPageControl1->currentIndex();
    if (page > 0)
        dxPageControl1->setCurrentIndex(page - 1);
}

// Each call starts with Finish disabled and Next as the default, so only the final page turns them
// round. Pages are told apart by widget rather than index.
void TfrmStartup::dxPageControl1Change()
{
    btnClose->setEnabled(false);
    btnNext->setDefault(true);

    QWidget* page = dxPageControl1->currentWidget();
    if (page == tabWelcome) {
        btnPrev->setEnabled(false);
        btnNext->setEnabled(true);
    } else if (page == tabSiteSetup) {
        btnPrev->setEnabled(true);
        btnNext->setEnabled(true);
        edMainWebSite->setFocus();
    } else if (page == tabKeywords) {
        btnPrev->setEnabled(true);
        btnNext->setEnabled(true);
        memoKeywords->setFocus();
    } else if (page == tabFinal) {
        // A list typed on one line with commas becomes one keyword a line.
        QString text = memoKeywords->toPlainText();
        // Merging comma-space pairs first turns 'seo, rank,traffic' into 'seo,rank,traffic' and
        // then into three lines. The rewrite runs each time the final page is shown, and it finds
        // no commas the second time.
        text.replace(QStringLiteral(", "), QStringLiteral(","));
        text.replace(QLatin1Char(','), QLatin1Char('\n'));
        memoKeywords->setPlainText(text);

        btnPrev->setEnabled(true);
        btnNext->setEnabled(false);
        // This is the only place Finish is enabled, so Finish can be pressed only from the final
        // page.
        btnClose->setEnabled(true);
        btnNext->setDefault(false);
        // Making Finish the default lets Enter press Finish here whenever the focused widget does
        // not take the key itself.
        btnClose->setDefault(true);
        btnClose->setFocus();
    }
}

void TfrmStartup::keyPressEvent(QKeyEvent* event)
{
    // The key that would reject the dialog is taken here and does nothing.
    if (event->matches(QKeySequence::Cancel)) {
        // Accepting the event keeps QDialog from seeing it and rejecting the dialog.
        event->accept();
        return;
    }
    // Other keys get QDialog's usual handling, in which Enter or Return presses the default
    // button.
    QDialog::keyPressEvent(event);
}

void TfrmStartup::btnCloseClick()
{
    // A typed site that gives no domain, or whose host cannot be a result's host, would be
    // stored as a site that never ranks, and one whose domain cannot be stored would leave the
    // sites table empty: either way the user corrects it on the site page, and nothing is
    // stored or started meanwhile.
    const std::string site = Trim(edMainWebSite->text().toStdString());
    // Reports the problem with the typed site, returns to the site page and selects the text for
    // retyping. Each caller returns right after, so nothing further is stored.
    const auto sendBackToSitePage = [&](const QString& message) {
        widgets::Dialogs::instance().message(message.arg(QString::fromStdString(site)));
        dxPageControl1->setCurrentWidget(tabSiteSetup);
        edMainWebSite->selectAll();
    };
    const std::string domain = PrimaryDomain(site);
    // An empty site skips both checks and the site insert, so only the keywords are stored. A
    // non-empty site is stored as its derived domain, with quotes escaped, under client 0.
    if (!site.empty() && (domain.empty() || !IsHostName(HostOf(site)))) {
        sendBackToSitePage(NoDomainMessage);
        return;
    }

    // The site goes first: when it is refused (too long for its column, or any other failure)
    // no keyword is stored either, so Finish can be pressed again without storing them twice.
    if (!site.empty() &&
        !m_dm.ExecQuery("insert into sites(clientid,sitetype,site) values (0,'Main Site','" + EscapeQuotes(domain) + "')")) {
        sendBackToSitePage(SiteNotStoredMessage);
        return;
    }

    // A failed keyword insert is not reported; the others and the start of wardbatch still happen.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = memoKeywords->toPlainText().split(lineBreak);
    for (const QString& line : lines) {
        const std::string keyword = Trim(line.toStdString());
        // Blank lines are skipped, including those left by empty pieces such as the one in 'a,,b'.
        if (keyword.empty())
            continue;
        m_dm.ExecQuery("insert into keywords(clientid,keyword) values (0,'" + EscapeQuotes(keyword) + "')");
    }

    // The rank processor starts only after all the inserts and only on Finish; accept then closes
    // the dialog with an accepted result.
    m_dm.StartRankProcessor();
    accept();
}

} // namespace quorist::desktop

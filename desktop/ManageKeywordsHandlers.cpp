// Keyword operations of the Manage Keywords page: add, delete, re-check, look up by
// double-click, and the ranking chart of the current keyword.

#include "desktop/ManageKeywordsPage.h"

#include "desktop/ExceptionBox.h"
#include "desktop/KeywordActions.h"
#include "desktop/KeywordChart.h"
#include "desktop/LookupPage.h"
#include "desktop/TdmMain.h"
#include "desktop/TfrmMain.h"
#include "shared/TextHelpers.h"
#include "widgets/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>

#include <string>

namespace quorist::desktop {

void ManageKeywordsPage::Button1Click()
{
    RunHandler([this] {
        bool ok = false;
        const QString text = widgets::Dialogs::instance().inputText(
            QStringLiteral("Add Keyword"), QStringLiteral("Enter a keyword or phrase to track"), QString(), &ok);
        if (!ok || Trim(text.toStdString()).empty())
            return;
        // The keyword list is read-only: no edit of it waits to be posted.
        if (AddKeywords(dm(), KeywordInputItems(text)) > 0) {
            dm().StartRankProcessor();
            frmMain().dxPageControl1Change();
        }
    });
}

void ManageKeywordsPage::btnManageDeleteKeywordClick()
{
    RunHandler([this] {
        if (!widgets::Dialogs::instance().confirm(QStringLiteral("Delete this keyword and all its rankings?")))
            return;
        // The database removes the keyword's rankings with it. With no current keyword
        // (an empty list) the statement deletes nothing.
        dm().ExecQuery("delete from keywords where keywordid=" + std::to_string(currentKeywordId()));

        // Unchecking hides the chart, so the list's row changes graph nothing while it is
        // read again; checking it again graphs the keyword now current.
        const bool graphed = cbManageShowGraphs->isChecked();
        cbManageShowGraphs->setChecked(false);
        reopenKeywordList();
        cbManageShowGraphs->setChecked(graphed);
        // The "remaining" labels wait for the next fill.
    });
}

void ManageKeywordsPage::btnManageKeywordRecheckClick()
{
    RunHandler([this] {
        if (!widgets::Dialogs::instance().confirm(QStringLiteral(
                "Your rankings are automatically maintained for you, are you sure you want to force a re-check of your rankings?")))
            return;
        dm().ExecQuery("update keywords set lastrankdate=NULL where clientid=0");
        dm().StartRankProcessor();
        frmMain().dxPageControl1Change();
    });
}

void ManageKeywordsPage::dxGridKeywordListDblClick()
{
    RunHandler([this] {
        LookupPage& lookup = *frmMain().tabLookup;
        lookup.edKeyword->setText(currentKeyword());
        frmMain().setActivePage(&lookup);
        frmMain().selectSideBarItem(TfrmMain::ItemLookup);
        // Starts a lookup of the keyword, or stops the one running (the keyword then only
        // stays in the box).
        lookup.btnLookupGoClick();
    });
}

void ManageKeywordsPage::dxGridKeywordListChangeNode()
{
    static_cast<KeywordChart*>(DBChart1)->GraphOnRowChange();
}

void ManageKeywordsPage::cbManageShowGraphsClick()
{
    static_cast<KeywordChart*>(DBChart1)->GraphCheckBoxClick();
}

} // namespace quorist::desktop

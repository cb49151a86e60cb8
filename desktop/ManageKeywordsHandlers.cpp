// Keyword operations of the Manage Keywords page: add, delete, re-check, look up by
// double-click, and the ranking chart of the current keyword.

#include "desktop/ManageKeywordsPage.h"

namespace quorist::desktop {

void ManageKeywordsPage::Button1Click()
{
}

void ManageKeywordsPage::btnManageDeleteKeywordClick()
{
}

void ManageKeywordsPage::btnManageKeywordRecheckClick()
{
}

void ManageKeywordsPage::dxGridKeywordListDblClick()
{
}

void ManageKeywordsPage::dxGridKeywordListChangeNode()
{
}

void ManageKeywordsPage::cbManageShowGraphsClick()
{
}

} // namespace quorist::desktop

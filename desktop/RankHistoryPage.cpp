#include "desktop/RankHistoryPage.h"

#include <QVBoxLayout>

namespace quorist::desktop {

RankHistoryPage::RankHistoryPage(TfrmMain& frmMain)
    : MainPage(frmMain)
{
    setObjectName(QStringLiteral("tabRankHistory"));
    new QVBoxLayout(this);
}

void RankHistoryPage::fillPage()
{
    btnRefreshRankingsClick();
}

void RankHistoryPage::btnRefreshRankingsClick()
{
}

} // namespace quorist::desktop

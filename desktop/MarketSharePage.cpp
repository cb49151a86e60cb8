#include "desktop/MarketSharePage.h"

#include <QVBoxLayout>

namespace quorist::desktop {

MarketSharePage::MarketSharePage(TfrmMain& frmMain)
    : MainPage(frmMain)
{
    setObjectName(QStringLiteral("tabMarketShare"));
    new QVBoxLayout(this);
}

void MarketSharePage::fillPage()
{
    BuildMarketShare();
}

void MarketSharePage::BuildMarketShare()
{
}

void MarketSharePage::BuildKeywordBreakdown(const QString& /*domainname*/)
{
}

} // namespace quorist::desktop

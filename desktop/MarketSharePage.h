#pragma once
// The Market Share page: the domains drawing the most estimated free traffic for the
// tracked keywords, and the focused domain's clicks per keyword; rebuilt when shown.

#include "desktop/MainPage.h"

#include <QString>

namespace quorist::desktop {

class MarketSharePage final : public MainPage {
    Q_OBJECT
public:
    explicit MarketSharePage(TfrmMain& frmMain);

    // Rebuilds the domain table, then the breakdown of its first row when it has one.
    void fillPage() override;

    // Refills the domain table and leaves its cursor on the first row.
    void BuildMarketShare();
    // Refills the keyword breakdown of one domain.
    void BuildKeywordBreakdown(const QString& domainname);
};

} // namespace quorist::desktop

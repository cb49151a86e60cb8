#pragma once
// The Rank History page: the recorded rankings of client 0's sites with the estimated
// traffic each brings; rebuilt from the database every time it is shown.

#include "desktop/MainPage.h"

namespace quorist::desktop {

class RankHistoryPage final : public MainPage {
    Q_OBJECT
public:
    explicit RankHistoryPage(TfrmMain& frmMain);

    void fillPage() override;

public slots:
    // Rebuilds the statement from the filter controls and runs it.
    void btnRefreshRankingsClick();
};

} // namespace quorist::desktop

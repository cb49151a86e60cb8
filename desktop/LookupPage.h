#pragma once
// The Lookup Ranking page: where the active sites stand in Google for one keyword, on
// demand. Showing the page fills nothing: it keeps what the last lookup left.

#include "desktop/MainPage.h"

class QLineEdit;
class QPushButton;

namespace quorist::desktop {

class LookupPage final : public MainPage {
    Q_OBJECT
public:
    explicit LookupPage(TfrmMain& frmMain);

    // The keyword to look up; the Manage Keywords page puts a keyword here before it
    // starts a lookup.
    QLineEdit* edKeyword = nullptr;
    // "&Go"; while a lookup runs it is the lookup's Stop button.
    QPushButton* btnLookupGo = nullptr;

public slots:
    // Starts a lookup of edKeyword, or asks the running one to stop.
    void btnLookupGoClick();
};

} // namespace quorist::desktop

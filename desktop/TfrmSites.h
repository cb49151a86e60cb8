#pragma once
// The site management dialog: the tracked sites of client 0, added, edited and removed.

#include <QDialog>

namespace quorist::desktop {

class TdmMain;

class TfrmSites final : public QDialog {
    Q_OBJECT
public:
    TfrmSites(TdmMain& dm, QWidget* owner);

private:
    TdmMain& m_dm;
};

} // namespace quorist::desktop

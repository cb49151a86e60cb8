#include "desktop/TfrmSites.h"

namespace quorist::desktop {

TfrmSites::TfrmSites(TdmMain& dm, QWidget* owner)
    : QDialog(owner)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("frmSites"));
}

} // namespace quorist::desktop

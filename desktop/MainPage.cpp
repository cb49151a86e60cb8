/*
 * Holds the main window for each page and reaches its data module through it.
 */
#include "desktop/MainPage.h"

#include "desktop/TfrmMain.h"

namespace quorist::desktop {

MainPage::MainPage(TfrmMain& frmMain)
    : m_frmMain(frmMain)
{
}

TdmMain& MainPage::dm() const
{
    return m_frmMain.dm();
}

} // namespace quorist::desktop

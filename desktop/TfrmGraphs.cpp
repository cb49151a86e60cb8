#include "desktop/TfrmGraphs.h"

#include "desktop/WindowPlacement.h"

namespace quorist::desktop {

TfrmGraphs::TfrmGraphs(TdmMain& dm, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("frmGraphs"));
    setWindowTitle(QStringLiteral("Graphs"));
    resize(696, 480);
    centreOnScreen(*this);
}

void TfrmGraphs::ShowRankGraph(int /*siteid*/, int /*keywordid*/)
{
}

} // namespace quorist::desktop

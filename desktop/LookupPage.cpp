#include "desktop/LookupPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorist::desktop {

LookupPage::LookupPage(TfrmMain& frmMain)
    : MainPage(frmMain)
{
    setObjectName(QStringLiteral("tabLookup"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Keyword:"), this));
    edKeyword = new QLineEdit(this);
    edKeyword->setObjectName(QStringLiteral("edKeyword"));
    row->addWidget(edKeyword, 1);
    btnLookupGo = new QPushButton(QStringLiteral("&Go"), this);
    btnLookupGo->setObjectName(QStringLiteral("btnLookupGo"));
    row->addWidget(btnLookupGo);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(btnLookupGo, &QPushButton::clicked, this, &LookupPage::btnLookupGoClick);
}

void LookupPage::btnLookupGoClick()
{
}

} // namespace quorist::desktop

/*
 * Builds the fixed-size About dialog: an icon, the product name in bold, a version line, an empty
 * comments label and a link to SiteUrl, all in a raised panel. An OK button closes the dialog.
 * Activating the link calls labSiteURLClick, which opens the address in the desktop's browser.
 */
#include "desktop/TfrmAbout.h"

#include "desktop/Resources.h"
#include "desktop/WindowPlacement.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quorist::desktop {

TfrmAbout::TfrmAbout(QWidget* owner)
    : QDialog(owner)
{
    // Called before the icon is loaded from the resource path ":/images/quorist.png".
    initResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Quorist"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(184, 190);
    centreOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* inner = new QVBoxLayout(panel);
    inner->setSpacing(4);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(32, 32);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/images/quorist.png")));
    inner->addWidget(ProgramIcon, 0, Qt::AlignHCenter);

    ProductName = new QLabel(QStringLiteral("Quorist"), panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = new QLabel(QStringLiteral("Version 1.01"), panel);
    Version->setObjectName(QStringLiteral("Version"));
    Comments = new QLabel(panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    labSiteURL = new QLabel(panel);
    labSiteURL->setObjectName(QStringLiteral("labSiteURL"));
    // The href is only "#"; the real address comes from SiteUrl when the link is activated.
    labSiteURL->setText(QStringLiteral("<a href=\"#\" style=\"color: navy; text-decoration: underline;\">%1</a>")
                            .arg(QString::fromLatin1(SiteUrl)));
    labSiteURL->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external links off, activating the link only emits linkActivated, which goes to
    // labSiteURLClick.
    labSiteURL->setOpenExternalLinks(false);
    for (QLabel* label : {ProductName, Version, Comments, labSiteURL}) {
        label->setAlignment(Qt::AlignHCenter);
        inner->addWidget(label);
    }
    inner->addStretch(1);
    layout->addWidget(panel, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK also answers Enter.
    OKButton->setDefault(true);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(labSiteURL, &QLabel::linkActivated, this, &TfrmAbout::labSiteURLClick);
}

void TfrmAbout::labSiteURLClick()
{
    // fromUserInput turns the bare host name into a full web address before it is opened.
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromLatin1(SiteUrl)));
}

} // namespace quorist::desktop

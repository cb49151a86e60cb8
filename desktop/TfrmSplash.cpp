/*
 * Builds the frameless splash window: one label fills its fixed 450 by 300 area with the splash
 * picture from the resources, and the window is then centred on the primary screen.
 */
#include "desktop/TfrmSplash.h"

#include "desktop/Resources.h"
#include "desktop/WindowPlacement.h"

#include <QLabel>
#include <QPixmap>

namespace quorist::desktop {

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    initResources();
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(450, 300);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 450, 300);
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/splash.jpg")));
    centreOnScreen(*this);
}

} // namespace quorist::desktop

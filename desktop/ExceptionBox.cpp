/*
 * Passes the message to the shared widgets::Dialogs error box; an unknown exception gets an empty
 * QString.
 */
#include "desktop/ExceptionBox.h"

#include "widgets/Dialogs.h"

#include <QString>

namespace quorist::desktop {

void ShowException(const std::exception& e)
{
    widgets::Dialogs::instance().showError(QString::fromUtf8(e.what()));
}

void ShowUnknownException()
{
    widgets::Dialogs::instance().showError(QString());
}

} // namespace quorist::desktop

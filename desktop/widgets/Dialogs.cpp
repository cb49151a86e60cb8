/*
 * Resolves the shared dialog object: the installed one when set, else a function-local QtDialogs
 * built on the first call and kept until exit.
 */
#include "widgets/Dialogs.h"

#include "widgets/QtDialogs.h"

namespace quorist::widgets {

namespace {
Dialogs* installed = nullptr;
}

Dialogs& Dialogs::instance()
{
    if (installed)
        return *installed;
    static QtDialogs qtDialogs;
    return qtDialogs;
}

Dialogs* Dialogs::setInstance(Dialogs* dialogs)
{
    Dialogs* previous = installed;
    installed = dialogs;
    return previous;
}

} // namespace quorist::widgets

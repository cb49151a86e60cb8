#include "desktop/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE may not be used inside a namespace.
static void registerDesktopResources()
{
    Q_INIT_RESOURCE(desktop);
}

namespace quorist::desktop {

void initResources()
{
    static const bool registered = (registerDesktopResources(), true);
    (void)registered;
}

} // namespace quorist::desktop

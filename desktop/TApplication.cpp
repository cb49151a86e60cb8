#include "desktop/TApplication.h"

#include "desktop/ExceptionBox.h"

namespace quorist::desktop {

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Handlers catch their own errors; this is the last line for one that does not.
    bool handled = false;
    RunHandler([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace quorist::desktop

#pragma once
// The application object of the in-process pass tests: the worker's watchdog and the hourly
// wait run on its event loop. Made once, on first use.

#include <QCoreApplication>

namespace quorist::test {

inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "test_pass";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace quorist::test

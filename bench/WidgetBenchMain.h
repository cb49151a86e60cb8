#pragma once
// The main function of the benchmarks that need a widget application.

#include "BenchSupport.h"

#include <QApplication>

namespace quorist::bench {

// Runs the benchmarks given on the command line under a widget application, offscreen unless
// QT_QPA_PLATFORM names a platform. The application sees only the program's name, so that
// the benchmark library gets every argument.
inline int RunWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    return RunSelectedBenchmarks(argc, argv);
}

} // namespace quorist::bench

#pragma once
// What the benchmarks share: the process's memory figures, and running the benchmarks given
// on the command line.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace quorist::bench {

// Peak resident memory of the process so far, in megabytes.
inline double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Resident memory of the process now, in megabytes.
inline double CurrentRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Runs the benchmarks the command line selects, as the benchmark library's own main does.
inline int RunSelectedBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quorist::bench

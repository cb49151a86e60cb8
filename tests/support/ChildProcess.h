#pragma once
// A program run as a child process by a test (wardbatch, wardview, a script), its standard
// output and error appended to a file; killed in the destructor when still running.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorist::test {

// The path of one of the project's programs in the build's bin folder.
std::string BuiltProgram(const std::string& name);

class ChildProcess {
public:
    // argv[0] is the program's path.
    ChildProcess(std::vector<std::string> argv, const std::string& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True when the process ended within timeout.
    bool waitFor(std::chrono::milliseconds timeout);
    void signal(int sig);
    pid_t pid() const { return m_pid; }

    bool exitedNormally() const { return m_exitedNormally; }
    int exitCode() const { return m_exitCode; }
    // Run time from the start to the end (or until now while it runs).
    std::chrono::milliseconds runTime() const;
    std::string output() const;

private:
    std::string m_outputFile;
    pid_t m_pid = -1;
    bool m_ended = false;
    bool m_exitedNormally = false;
    int m_exitCode = -1;
    std::chrono::steady_clock::time_point m_started, m_endedAt;
};

} // namespace quorist::test

#pragma once
// A private virtual X server for a test: Xvfb on a display it picks itself (-displayfd), no TCP,
// its output in a file. Ended with SIGTERM (so that it removes its lock and socket) by end() or
// the destructor.
//
//   XvfbServer x(dir + "/xvfb.out");
//   const std::string display = x.waitForDisplay(20s);  // ":N", empty when it did not start

#include "support/ChildProcess.h"

#include <chrono>
#include <string>

namespace quorist::test {

class XvfbServer final {
public:
    // The Xvfb program on the PATH; empty when it is not installed.
    static std::string Program();

    explicit XvfbServer(const std::string& outputFile);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N" once the server takes clients; empty when it ended or did not start within timeout.
    std::string waitForDisplay(std::chrono::milliseconds timeout);
    // Tells the server to end; it ends on its own time.
    void end();
    // True when the server ended within timeout.
    bool waitFor(std::chrono::milliseconds timeout) { return m_process.waitFor(timeout); }
    std::string output() const { return m_process.output(); }

private:
    ChildProcess m_process;
    std::string m_display;
};

} // namespace quorist::test

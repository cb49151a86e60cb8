/*
 * Starts Xvfb from the PATH as a ChildProcess, writing its output to a file, and reads the display
 * number it prints because of -displayfd 1. waitForDisplay polls that captured output until a
 * number line appears, the process ends or the deadline passes. end sends SIGTERM, and the
 * destructor sends it and then waits up to five seconds.
 */
#include "support/XvfbServer.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace quorist::test {

using namespace std::chrono_literals;

std::string XvfbServer::Program()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    // Empty PATH entries are skipped, and the first executable Xvfb found wins.
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "Xvfb";
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

XvfbServer::XvfbServer(const std::string& outputFile)
    : m_process({Program(), "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"}, outputFile)
{
}

XvfbServer::~XvfbServer()
{
    end();
    // The wait result is ignored; a server that outlives five seconds is not waited for further.
    m_process.waitFor(5s);
}

std::string XvfbServer::waitForDisplay(std::chrono::milliseconds timeout)
{
    // Xvfb writes the display's number, and a line break, once it takes clients.
    static const std::regex number("(^|\\n)([0-9]+)\\n");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The display is kept in m_display once it is found, so a later call returns it at once. For
    // example, output "7\n" gives ":7".
    while (m_display.empty() && !m_process.waitFor(0ms) && std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        const std::string output = m_process.output();
        // The loop sleeps 10 ms only when nothing matched, so the output is read again about every
        // 10 ms.
        if (std::regex_search(output, match, number))
            m_display = ":" + match[2].str();
        else
            std::this_thread::sleep_for(10ms);
    }
    return m_display;
}

void XvfbServer::end()
{
    m_process.signal(SIGTERM);
}

} // namespace quorist::test

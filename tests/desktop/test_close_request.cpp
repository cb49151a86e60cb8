// The close request of wardview's close signals: in process, a modal dialog in front is closed
// through its own close before the main window; as a process, SIGTERM, SIGINT and SIGHUP end
// wardview with exit code 0.

#include "DesktopTestSupport.h"

#include "desktop/CloseRequest.h"
#include "desktop/SitesModel.h"
#include "desktop/TfrmMain.h"
#include "desktop/TfrmSites.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace quorist;
using namespace quorist::test;
using namespace std::chrono_literals;
using quorist::desktop::CloseRequest;
using quorist::desktop::TfrmMain;
using quorist::desktop::TfrmSites;

namespace {

class CloseRequestTest : public DesktopTest {};

} // namespace

TEST_F(CloseRequestTest, ASiteDialogInFrontPostsItsNewRowAndThenTheMainWindowCloses)
{
    addSite("example.com"); // no wizard
    makeDataModule();
    TfrmMain window(*dm);
    window.show();
    CloseRequest closeRequest;
    closeRequest.setMainWindow(&window);

    // While the site dialog runs modally, a row is added and the close is requested.
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* sites = qobject_cast<TfrmSites*>(QApplication::activeModalWidget());
        ASSERT_NE(sites, nullptr);
        sawDialog = true;
        sites->btnOptionsAddSiteClick();
        closeRequest.request();
    });
    // Should the dialog stay, it is hidden after a while, so that the test fails, not hangs.
    bool stayed = false;
    QTimer::singleShot(3000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            stayed = true;
            modal->hide();
        }
    });
    window.WebSites1Click(); // returns when the dialog has ended
    EXPECT_FALSE(stayed) << "the dialog was not closed";
    ASSERT_TRUE(sawDialog);
    EXPECT_TRUE(closeRequest.requested());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The dialog's own close posted the new row.
    EXPECT_EQ(count("select count(*) from sites where site='<Enter Site Domain>'"), 1);

    // Then, from the event loop outside the dialog, the main window closes.
    for (int i = 0; i < 20 && window.isVisible(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(window.isVisible());
}

namespace {

// wardview as a child process, its output in a file.
class WardviewProcess final {
public:
    explicit WardviewProcess(const std::string& outputFile) : m_outputFile(outputFile)
    {
        std::string program = std::string(QUORIST_BIN_DIR) + "/wardview";
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            throw std::runtime_error("cannot start " + program);
    }
    ~WardviewProcess()
    {
        if (!m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    WardviewProcess(const WardviewProcess&) = delete;
    WardviewProcess& operator=(const WardviewProcess&) = delete;

    bool waitFor(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_ended) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                m_status = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    void signal(int sig) { kill(m_pid, sig); }
    bool exitedNormally() const { return WIFEXITED(m_status); }
    int exitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
    std::string output() const
    {
        std::ifstream in(m_outputFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_outputFile;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

} // namespace

TEST_F(CloseRequestTest, CloseSignalsEndWardviewWithExitCodeZero)
{
    addSite("example.com"); // no wizard
    home.writeSettings("[settings]\nDatabase=" + db.path() + "\n");

    struct Case {
        int signal;
        std::chrono::milliseconds after; // from the start; the main window shows after about 2 s
    };
    const Case cases[] = {{SIGTERM, 3000ms}, {SIGINT, 3000ms}, {SIGHUP, 3000ms}, {SIGTERM, 800ms}};
    std::vector<std::unique_ptr<WardviewProcess>> processes;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        processes.push_back(std::make_unique<WardviewProcess>(home.dir() + "/wardview" + std::to_string(i) + ".out"));
    const auto started = std::chrono::steady_clock::now();
    std::vector<bool> signalled(std::size(cases), false);
    for (std::size_t done = 0; done < std::size(cases);) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            if (!signalled[i] && std::chrono::steady_clock::now() - started >= cases[i].after) {
                SCOPED_TRACE(i);
                EXPECT_FALSE(processes[i]->waitFor(0ms)) << "ended before the signal: " << processes[i]->output();
                processes[i]->signal(cases[i].signal);
                signalled[i] = true;
                ++done;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(processes[i]->waitFor(5s)) << "still running after the signal";
        EXPECT_TRUE(processes[i]->exitedNormally()) << processes[i]->output();
        EXPECT_EQ(processes[i]->exitCode(), 0) << processes[i]->output();
    }
}

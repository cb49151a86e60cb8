// The close request of wardview's close signals: in process, a modal dialog in front is closed
// through its own close before the main window; as a process, SIGTERM, SIGINT and SIGHUP end
// wardview with exit code 0.

#include "DesktopTestSupport.h"
#include "support/ChildProcess.h"

#include "desktop/CloseRequest.h"
#include "desktop/SitesModel.h"
#include "desktop/TfrmMain.h"
#include "desktop/TfrmSites.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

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
class WardviewProcess final : public ChildProcess {
public:
    explicit WardviewProcess(const std::string& outputFile) : ChildProcess({BuiltProgram("wardview")}, outputFile) {}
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

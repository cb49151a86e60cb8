// wardview: the splash window, then the data module (which connects), the main window (which
// may run the first-run wizard) and the hidden graph window; two seconds later the splash
// window goes and the main window runs until it is closed.

#include "desktop/CloseRequest.h"
#include "desktop/ExceptionBox.h"
#include "desktop/Resources.h"
#include "desktop/TApplication.h"
#include "desktop/TdmMain.h"
#include "desktop/TfrmGraphs.h"
#include "desktop/TfrmMain.h"
#include "desktop/TfrmSplash.h"
#include "shared/CloseSignals.h"
#include "shared/Database.h"
#include "shared/IniFile.h"

#include <QIcon>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

using namespace quorist;
using namespace quorist::desktop;

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // SIGTERM, SIGINT and SIGHUP (logoff, shutdown, kill, Ctrl+C) close the program as closing
    // its main window does. Installed before anything connects, so the database client library
    // keeps them as they are.
    CloseRequest closeRequest;
    std::unique_ptr<CloseSignals> closeSignals;
    // Outlives the windows and the exception box; goes only once the close signals are ignored.
    std::optional<TdmMain> dmMain;
    try {
        closeSignals = std::make_unique<CloseSignals>([&closeRequest] { closeRequest.request(); });

        // The application title. (No display name: Qt would append it to every caption.)
        QApplication::setApplicationName(QStringLiteral("Quorist"));
        initResources();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/quorist64.png")));

        auto frmSplash = std::make_unique<TfrmSplash>();
        frmSplash->show();
        frmSplash->repaint();
        QApplication::processEvents();

        dmMain.emplace(IniFile(), [](const std::exception& e) { ShowException(e); });
        TfrmMain frmMain(*dmMain);
        closeRequest.setMainWindow(&frmMain);
        TfrmGraphs frmGraphs(*dmMain);
        // Closing the main window ends the program, even while the graph window is shown.
        frmGraphs.setAttribute(Qt::WA_QuitOnClose, false);
        frmMain.setGraphWindow(&frmGraphs);

        // The splash stays up for two seconds after the windows exist.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        frmSplash->hide();
        frmSplash.reset();

        // A close requested while the windows were made (the wizard, the splash) ends the
        // program before the main window is shown.
        if (!closeRequest.requested()) {
            frmMain.show();
            QApplication::exec();
        }
        frmMain.setGraphWindow(nullptr);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowUnknownException();
    }
    // The program ends. No close signal may break into the engine while it closes the database
    // (the detach of the data module, then the library's shutdown): they are ignored from here on.
    closeSignals.reset();
    dmMain.reset();
    // Nothing of the database client library may still run while the process exits.
    try {
        db::shutdownClientLibrary();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quorist: %s\n", e.what());
    }
    return 0;
}

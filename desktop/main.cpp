// wardview: the splash window, then the data module (which connects), the main window (which
// may run the first-run wizard) and the hidden graph window; two seconds later the splash
// window goes and the main window runs until it is closed.

#include "desktop/ExceptionBox.h"
#include "desktop/Resources.h"
#include "desktop/TApplication.h"
#include "desktop/TdmMain.h"
#include "desktop/TfrmGraphs.h"
#include "desktop/TfrmMain.h"
#include "desktop/TfrmSplash.h"
#include "shared/IniFile.h"

#include <QIcon>

#include <chrono>
#include <memory>
#include <thread>

using namespace quorist;
using namespace quorist::desktop;

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    try {
        // The application title. (No display name: Qt would append it to every caption.)
        QApplication::setApplicationName(QStringLiteral("Quorist"));
        initResources();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/quorist64.png")));

        auto frmSplash = std::make_unique<TfrmSplash>();
        frmSplash->show();
        frmSplash->repaint();
        QApplication::processEvents();

        TdmMain dmMain(IniFile(), [](const std::exception& e) { ShowException(e); });
        TfrmMain frmMain(dmMain);
        TfrmGraphs frmGraphs(dmMain);
        // Closing the main window ends the program, even while the graph window is shown.
        frmGraphs.setAttribute(Qt::WA_QuitOnClose, false);
        frmMain.setGraphWindow(&frmGraphs);

        // The splash stays up for two seconds after the windows exist.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        frmSplash->hide();
        frmSplash.reset();

        frmMain.show();
        QApplication::exec();
        frmMain.setGraphWindow(nullptr);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowUnknownException();
    }
    return 0;
}

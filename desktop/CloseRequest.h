#pragma once
// The program's own request to close (the close signals): wardview closes as when the user
// closes its main window. A modal dialog in front is closed first through its own close (the
// site dialog posts its pending row, a running wizard ends as by its close box), one after the
// other from the innermost; then the main window closes, which cuts a running lookup and ends
// the event loop. A request that comes before the main window exists is kept, and the program
// then ends without showing it.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace quorist::desktop {

class CloseRequest final : public QObject {
public:
    CloseRequest() = default;

    // The window whose close ends the program; null while there is none.
    void setMainWindow(QWidget* window) { m_mainWindow = window; }
    // True once a close was requested.
    bool requested() const { return m_requested; }

    // Closes the innermost modal dialog, or the main window when no dialog is in front. After
    // a dialog it asks again from the event loop that runs next, the dialog's own having ended.
    void request();

private:
    QPointer<QWidget> m_mainWindow;
    QSet<QWidget*> m_closing; // dialogs whose close is running
    bool m_requested = false;
};

} // namespace quorist::desktop

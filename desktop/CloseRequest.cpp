#include "desktop/CloseRequest.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace quorist::desktop {

namespace {

// While a dialog's close is still on its way (its own close may run a message box), how
// often to look again.
constexpr int RecheckMs = 10;

} // namespace

void CloseRequest::request()
{
    m_requested = true;
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal) {
        if (m_mainWindow)
            m_mainWindow->close();
        return;
    }
    if (m_closing.contains(modal.data())) {
        // Its close runs further out on the stack and has not returned yet.
        QTimer::singleShot(RecheckMs, this, &CloseRequest::request);
        return;
    }
    // Asked again from whichever event loop runs next: one that the dialog's close opens
    // (a message box about the row it posts), or the one outside once the dialog has ended.
    QTimer::singleShot(0, this, &CloseRequest::request);
    QWidget* const closing = modal.data();
    m_closing.insert(closing);
    modal->close();
    // A dialog that refuses its close (a message box without an escape button) is rejected,
    // and one that still stays is hidden, which ends its modal run as well.
    if (modal && modal->isVisible()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
            dialog->reject();
    }
    if (modal && modal->isVisible())
        modal->hide();
    m_closing.remove(closing);
}

} // namespace quorist::desktop

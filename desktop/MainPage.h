#pragma once
// Base of the main window's four pages. A page owns its controls and handlers; the main
// window only switches pages and asks the shown page to fill itself.

#include <QWidget>

namespace quorist::widgets {
class DataGrid;
}

namespace quorist::desktop {

class TdmMain;
class TfrmMain;

class MainPage : public QWidget {
    Q_OBJECT
public:
    explicit MainPage(TfrmMain& frmMain);

    // Fills the page from the database. The main window runs it each time the page becomes
    // the shown page (and the Manage Keywords page's timer runs it again). Errors raise.
    virtual void fillPage() {}
    // The grid that the Edit menu's "Copy to clipboard" copies while this page is shown;
    // null when the page has none.
    virtual widgets::DataGrid* clipboardGrid() const { return nullptr; }

protected:
    TfrmMain& frmMain() const { return m_frmMain; }
    TdmMain& dm() const;

private:
    TfrmMain& m_frmMain;
};

} // namespace quorist::desktop

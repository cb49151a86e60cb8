#pragma once
// The site management dialog: the tracked sites of client 0, each a primary domain with a
// site type, edited in place in a grid; every posted row is written to sites at once. Add
// Site starts a new row, Remove Site marks the current one inactive (sites are never
// deleted), and every post warns when the text is not a primary domain. Closing the dialog
// posts what is still pending. A hidden generator writes a year of made-up rankings for
// one keyword and the current site, for trying the rank history and the graphs.

#include <QDialog>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;

namespace quorist::desktop {

class SitesDelegate;
class SitesModel;
class TdmMain;

class TfrmSites final : public QDialog {
    Q_OBJECT
public:
    static const QString NewSiteText;         // "<Enter Site Domain>"
    static const QString PrimaryDomainWarning; // the after-post message

    TfrmSites(TdmMain& dm, QWidget* owner);
    ~TfrmSites() override;

    QLabel* Label1 = nullptr;
    // The live query "select * from sites where isactive='Y' and clientid=:clientid order
    // by site" with its editable rows, and the grid over it.
    SitesModel* qrySites = nullptr;
    QTableView* dxDBGrid3 = nullptr;
    QPushButton* btnOptionsAddSite = nullptr;    // "&Add Site"
    QPushButton* btnOptionsRemoveSite = nullptr; // "&Remove Site"
    QPushButton* Button1 = nullptr;              // "&Close"
    QPushButton* Button2 = nullptr;              // "Dummy Data", invisible
    QLineEdit* Edit1 = nullptr;                  // the generator's keyword, invisible

    SitesDelegate* delegate() const { return m_delegate; }
    // The grid's current row; the first row when none is marked; -1 when the list is empty.
    int currentRow() const;

public slots:
    void btnOptionsAddSiteClick();
    void btnOptionsRemoveSiteClick();
    // The primary-domain check after every post.
    void qrySitesAfterPost(int row);
    void Button1Click();
    void Button2Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    // Posts a pending edit or insert; the close goes on whatever happens.
    void FormCloseQuery();
    // What leaving the grid does: an open in-place editor writes its text into the row.
    void commitEditor();
    void postPending();
    void gridRowChanged(const QModelIndex& current, const QModelIndex& previous);

    TdmMain& m_dm;
    SitesDelegate* m_delegate = nullptr;
};

} // namespace quorist::desktop

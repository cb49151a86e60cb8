#pragma once
// The first-run wizard: the user's main web site and a first set of keywords, entered on
// four pages walked with Previous and Next. Finish stores them for client 0 and starts
// wardbatch; the close box stores and starts nothing.

#include <QDialog>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace quorist::desktop {

class TdmMain;

class TfrmStartup final : public QDialog {
    Q_OBJECT
public:
    TfrmStartup(TdmMain& dm, QWidget* owner);

    // Shown on Finish when the typed site (for %1) gives no domain to store.
    static const QString NoDomainMessage;
    // Shown on Finish when the typed site's (for %1) domain could not be stored, such as
    // one longer than its column.
    static const QString SiteNotStoredMessage;

    QLabel* Image1 = nullptr;
    QStackedWidget* dxPageControl1 = nullptr;
    QWidget* tabWelcome = nullptr;
    QWidget* tabSiteSetup = nullptr;
    QWidget* tabKeywords = nullptr;
    QWidget* tabFinal = nullptr;
    QLineEdit* edMainWebSite = nullptr;
    QPlainTextEdit* memoKeywords = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr; // "&Finish"

public slots:
    void btnNextClick();
    void btnPrevClick();
    void btnCloseClick();
    // Sets the buttons for the page now shown.
    void dxPageControl1Change();

protected:
    // Escape does not end the wizard: what was typed would be lost. The close box still does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();

    TdmMain& m_dm;
};

} // namespace quorist::desktop

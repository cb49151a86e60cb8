#pragma once
// The About box: program icon, name, version and the product's web address.

#include <QDialog>

class QLabel;
class QPushButton;

namespace quorist::desktop {

class TfrmAbout final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* SiteUrl = "www.quorist.example";

    explicit TfrmAbout(QWidget* owner);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* labSiteURL = nullptr;
    QPushButton* OKButton = nullptr;

public slots:
    // Opens the label's address in the default browser.
    void labSiteURLClick();
};

} // namespace quorist::desktop

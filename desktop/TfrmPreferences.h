#pragma once
// The preferences dialog: whether wardbatch may keep running in the background, and how
// many domains the market-share table lists. Ok writes both to the settings file.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quorist::desktop {

class TfrmPreferences final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreferences(QWidget* owner);

    // The depth as the C library's strtol reads the start of a text: blanks skipped, an
    // optional sign, decimal digits up to the first other character; 0 without digits.
    static long leadingNumber(const QString& text);

    QCheckBox* cbAllowBackground = nullptr;
    QLineEdit* edReportDepth = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void btnOkClick();

protected:
    // Enter and Escape press neither button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
};

} // namespace quorist::desktop

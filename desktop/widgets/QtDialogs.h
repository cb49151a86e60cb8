#pragma once
// Dialogs on QMessageBox and QInputDialog, parented to the active window.

#include "widgets/Dialogs.h"

namespace quorist::widgets {

class QtDialogs final : public Dialogs {
public:
    bool confirm(const QString& text) override;
    void message(const QString& text) override;
    QString inputText(const QString& caption, const QString& prompt, const QString& defaultText,
                      bool* ok = nullptr) override;
    void showError(const QString& text) override;
};

} // namespace quorist::widgets

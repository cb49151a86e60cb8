#pragma once
// The splash window: one picture, no border, shown while the program starts.

#include <QWidget>

class QLabel;

namespace quorist::desktop {

class TfrmSplash final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
};

} // namespace quorist::desktop

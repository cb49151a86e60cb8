#pragma once
// wardview's application object: an exception that escapes any event handler is shown in
// the exception box and the program goes on.

#include <QApplication>

namespace quorist::desktop {

class TApplication final : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace quorist::desktop

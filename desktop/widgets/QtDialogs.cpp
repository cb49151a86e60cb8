/*
 * Implements Dialogs with modal boxes run by exec, each parented to the window active at the
 * moment of the call. The message and error boxes take the application display name as title.
 */
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace quorist::widgets {

namespace {
QString title() { return QApplication::applicationDisplayName(); }
}

bool QtDialogs::confirm(const QString& text)
{
    // Yes is the Enter default and Escape maps to No; any result other than Yes counts as false.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

QString QtDialogs::inputText(const QString& caption, const QString& prompt, const QString& defaultText, bool* ok)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal,
                                               defaultText, &accepted);
    if (ok)
        *ok = accepted;
    // A cancelled dialog returns the default text; only *ok tells a cancel from an accepted
    // unchanged text, so callers needing that must pass ok.
    return accepted ? text : defaultText;
}

void QtDialogs::showError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace quorist::widgets

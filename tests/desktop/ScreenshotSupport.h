#pragma once
// Pictures of windows for the documentation. The Screenshot tests are not checks: they write
// only when QUORIST_SCREENSHOT_DIR names a folder (run under xvfb-run with QT_QPA_PLATFORM=xcb).

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QLatin1String>
#include <QProcess>
#include <QString>
#include <QWidget>

namespace quorist::test {

// `name` in the screenshot folder, or an empty string when no folder is named.
inline QString screenshotPath(const char* name)
{
    const QByteArray folder = qgetenv("QUORIST_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return {};
    return QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name);
}

// Saves a shown window as a picture: captured from the X display when there is one (as a
// user would see it), otherwise drawn by the window itself.
inline bool saveWindowPicture(QWidget& window, const QString& file)
{
    QApplication::processEvents();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QProcess import;
        import.start(QStringLiteral("import"),
                     {QStringLiteral("-window"), QStringLiteral("0x") + QString::number(window.winId(), 16), file});
        if (import.waitForFinished(30000) && import.exitCode() == 0)
            return true;
    }
    return window.grab().save(file);
}

} // namespace quorist::test

/*
 * Implements the desktop shell actions with Qt. Paths become local-file URLs for QDesktopServices.
 * shellRun starts executable files itself and hands everything else to the desktop's open action.
 */
#include "platform/qt_shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace korvane {

namespace {

QString qtPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());  // file names are UTF-8
}

} // namespace

void QtShell::shellOpen(const std::filesystem::path& target)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(qtPath(target)));
}

void QtShell::shellOpenAddress(std::string_view address)
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))));
}

void QtShell::shellRun(const std::filesystem::path& target)
{
    const QFileInfo info(qtPath(target));
    // A target that does not exist does nothing.
    if (!info.exists())
        return;
    if (info.isFile() && info.isExecutable()) {
        // Executable files start detached, with their own folder as the working directory; folders
        // and documents go to the desktop's open action below.
        QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace korvane

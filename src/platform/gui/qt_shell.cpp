/*
 * Opens files, addresses and programs for the desktop. shellRun starts an executable file detached
 * in its own folder and hands other existing targets to openDocument, as shellOpen does.
 * openDocument prefers xdg-open and reports failure through the optional callback when it exits
 * non-zero, ends abnormally or cannot start; without xdg-open it falls back to QDesktopServices.
 * tellOpenFailure builds a callback that shows a message.
 */
#include "platform/gui/qt_shell.h"

#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace korvane {

namespace {

void report(const Shell::OpenFailed& failed)
{
    // An empty callback means failures go unreported.
    if (failed)
        failed();
}

} // namespace

void QtShell::shellOpen(const std::filesystem::path& target, OpenFailed failed)
{
    openDocument(QFileInfo(qtPath(target)).absoluteFilePath(), std::move(failed));
}

void QtShell::shellOpenAddress(std::string_view address)
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))));
}

void QtShell::shellRun(const std::filesystem::path& target, OpenFailed failed)
{
    const QFileInfo info(qtPath(target));
    // A target that does not exist is ignored, without the callback.
    if (!info.exists())
        return;
    if (info.isFile() && info.isExecutable()) {
        if (!QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath()))
            report(failed);
        return;
    }
    openDocument(info.absoluteFilePath(), std::move(failed));
}

void QtShell::openDocument(const QString& path, OpenFailed failed)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            report(failed);
        return;
    }
    // xdg-open ends with 0 once a program has taken the target, otherwise with its error code
    // (3: no program for it). It is not waited for: its end comes as a signal.
    auto* process = new QProcess(&m_openers);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            report(failed);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        // Only a failed start is handled here; other errors are followed by finished, which
        // reports them, so nothing is reported twice.
        if (error != QProcess::FailedToStart)
            return;
        report(failed);
        process->deleteLater();
    });
    process->start(opener, {path});
}

Shell::OpenFailed tellOpenFailure(QWidget* owner, const std::filesystem::path& target)
{
    // QPointer turns null if the window is gone before xdg-open fails, so the message then shows
    // without an owner.
    return [owner = QPointer<QWidget>(owner), path = qtPath(target)] {
        showMessage(owner, QStringLiteral("无法打开：\n%1\n系统中没有可以打开它的程序。").arg(path));
    };
}

} // namespace korvane

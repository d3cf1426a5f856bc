// korvane-updater: follows the instructions that the update check left beside
// it (temp.ini and key.ini in its own folder), puts the new program in place
// and starts it. Any failure leaves the old program as it was and is shown to
// the user in a message box (on a screen) and on standard error.

#include "core/update_install.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>

#include <cstdio>

using namespace korvane;

namespace {

QString messageFor(InstallOutcome outcome)
{
    switch (outcome) {
    case InstallOutcome::Installed:
        return {};
    case InstallOutcome::NoInstructions:
        return QStringLiteral("找不到更新说明文件，没有进行更新。");
    case InstallOutcome::KeyMismatch:
        return QStringLiteral("更新说明文件校验失败，没有进行更新。");
    case InstallOutcome::BadInstructions:
        return QStringLiteral("更新说明文件不完整，没有进行更新。");
    case InstallOutcome::TargetMissing:
        return QStringLiteral("找不到要更新的程序，没有进行更新。");
    case InstallOutcome::DownloadFailed:
        return QStringLiteral("下载新版本失败，原程序没有改动。");
    case InstallOutcome::DigestMismatch:
        return QStringLiteral("下载的文件与发布的校验值不符，已删除；原程序没有改动。");
    case InstallOutcome::ReplaceFailed:
        return QStringLiteral("无法替换程序文件，原程序没有改动。");
    }
    return {};
}

int report(const QString& message, const std::string& detail)
{
    QString text = message;
    if (!detail.empty())
        text += QStringLiteral("\n") + QString::fromStdString(detail);
    std::fprintf(stderr, "korvane-updater: %s\n", qPrintable(text));
    // Without a screen (offscreen or minimal platform) nobody could answer a box.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::warning(nullptr, QStringLiteral("软件更新"), text);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvane-updater"));

    const InstallResult result = installUpdate(QCoreApplication::applicationDirPath().toStdString());
    if (result.outcome != InstallOutcome::Installed)
        return report(messageFor(result.outcome), result.detail);

    const QString program = QString::fromStdString(result.program.string());
    if (!QProcess::startDetached(program, {}, QString::fromStdString(result.program.parent_path().string())))
        return report(QStringLiteral("新版本已安装，但无法启动："), result.program.string());
    return 0;
}

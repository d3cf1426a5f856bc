// korvane-updater: follows the instructions that the update check left beside
// it (temp.ini and key.ini in its own folder), puts the new program in place
// and starts it again with the options it ran with, once the copy that handed
// over has let go of its program folder. Any failure leaves the old program as
// it was and is shown to the user in a message box (on a screen) and on
// standard error.

#include "core/update_install.h"
#include "platform/gui/qt_text.h"
#include "platform/program_lock.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <thread>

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

// The copy that handed over ends on its own; it may still be closing its windows when the
// download is done. Its successor would find the folder taken, so it starts only once the
// folder is free (or after a while, when it would only be told that a copy runs).
void waitForProgramFolder(const std::filesystem::path& programFolder)
{
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!programFolder.empty() && ProgramFolderLock::isHeld(programFolder)
           && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(100ms);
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

    const InstallResult result = installUpdate(pathFromQt(QCoreApplication::applicationDirPath()));
    if (result.outcome != InstallOutcome::Installed)
        return report(messageFor(result.outcome), result.detail);

    waitForProgramFolder(result.programFolder);
    QStringList arguments;
    for (const std::string& argument : result.arguments)
        arguments.append(QString::fromStdString(argument));
    if (!QProcess::startDetached(qtPath(result.program), arguments, qtPath(result.program.parent_path())))
        return report(QStringLiteral("新版本已安装，但无法启动："), result.program.string());
    return 0;
}

// korvane-updater: follows the instructions that the update check left beside
// it (temp.ini and key.ini in its own folder), puts the new program in place
// and starts it again with the options it ran with, once the copy that handed
// over has let go of its program folder. Any failure leaves the old program as
// it was and is shown to the user in a message box (on a screen) and on
// standard error; after a failed download, digest or replace the unchanged
// program starts again the same way, so that the user is not left without it.

#include "core/update_install.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/program_lock.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

#include <chrono>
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

void report(const QString& message, const std::string& detail)
{
    QString text = message;
    if (!detail.empty())
        text += QStringLiteral("\n") + QString::fromStdString(detail);
    tellUser("korvane-updater", text, QStringLiteral("软件更新"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvane-updater"));

    const InstallResult result = installUpdate(pathFromQt(QCoreApplication::applicationDirPath()));
    const bool installed = result.outcome == InstallOutcome::Installed;
    if (!installed)
        report(messageFor(result.outcome), result.detail);
    // The copy that handed over has ended: after the message the program starts again, the new
    // one or the unchanged old one, with the options it ran with.
    if (!startsProgramAgain(result.outcome))
        return 1;

    waitForProgramFolder(result.programFolder);
    QStringList arguments;
    for (const std::string& argument : result.arguments)
        arguments.append(QString::fromStdString(argument));
    if (!QProcess::startDetached(qtPath(result.program), arguments, qtPath(result.program.parent_path()))) {
        report(installed ? QStringLiteral("新版本已安装，但无法启动：") : QStringLiteral("原程序无法重新启动："),
               result.program.string());
        return 1;
    }
    return installed ? 0 : 1;
}

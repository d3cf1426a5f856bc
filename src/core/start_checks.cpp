/*
 * Decides whether Chromium's sandbox is off for this run, and builds the UTF-8 texts shown when
 * start-up is refused or the program folder cannot be used. The folder-unusable text joins the
 * folder's path, a reason chosen from the error code, and what the user can do about it.
 */
#include "core/start_checks.h"

#include <sstream>

namespace korvane {

bool chromiumSandboxSwitchedOff(const EnvironmentLookup& environment)
{
    // With no lookup to ask, nothing can be set, so the sandbox counts as on.
    if (!environment)
        return false;
    // Only the variable's presence is tested, so even an empty value switches the sandbox off.
    if (environment("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    const std::optional<std::string> flags = environment("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags)
        return false;
    // The flags are split at whitespace and a word must match whole: "--no-sandbox" counts, but
    // "--no-sandbox=1" or "--no-sandboxing" does not.
    std::istringstream words(*flags);
    std::string word;
    while (words >> word) {
        if (word == "--no-sandbox")
            return true;
    }
    return false;
}

std::string rootWithSandboxMessage()
{
    return "Korvane 不能以 root 身份启动：内嵌浏览器的沙盒不允许以 root 运行。\n"
           "请以普通用户身份运行 Korvane；一定要以 root 运行时，请在环境变量 QTWEBENGINE_CHROMIUM_FLAGS 中"
           "加上 --no-sandbox（这会关掉浏览器的沙盒）。";
}

std::string alreadyRunningMessage()
{
    return "Korvane 已在运行";
}

namespace {

// Why a folder could not be made or used, in the user's words.
std::string folderErrorReason(std::error_code error)
{
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return "没有权限在这里创建或打开这个文件夹。";
    if (error == std::errc::read_only_file_system)
        return "它所在的磁盘是只读的。";
    if (error == std::errc::not_a_directory || error == std::errc::file_exists)
        return "这个位置（或它的上级）是一个文件，不是文件夹。";
    if (error == std::errc::no_space_on_device)
        return "磁盘空间已满。";
    if (error == std::errc::filename_too_long)
        return "路径太长。";
    // Any other error gives the system's own text for it.
    return "系统给出的原因：" + error.message();
}

} // namespace

std::string programFolderUnusableMessage(const std::filesystem::path& home, std::error_code error)
{
    return "无法使用程序文件夹：" + home.string() + "\n" + folderErrorReason(error)
           + "\n请用 --home 选项或环境变量 KORVANE_HOME 指定一个可以写入的文件夹，或者改正这个文件夹的权限。";
}

std::string programFolderNotWritableMessage(const std::filesystem::path& home)
{
    return "程序文件夹不能写入：" + home.string() + "\n设置、回复规则和日志都无法保存。";
}

} // namespace korvane

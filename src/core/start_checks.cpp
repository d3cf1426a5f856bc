#include "core/start_checks.h"

#include <sstream>

namespace korvane {

bool chromiumSandboxSwitchedOff(const EnvironmentLookup& environment)
{
    if (!environment)
        return false;
    if (environment("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    const std::optional<std::string> flags = environment("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags)
        return false;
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

std::string programFolderNotWritableMessage(const std::filesystem::path& home)
{
    return "程序文件夹不能写入：" + home.string() + "\n设置、回复规则和日志都无法保存。";
}

} // namespace korvane

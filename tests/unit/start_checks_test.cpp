/*
 * Tests the start-up checks: whether the environment switches the Chromium sandbox off, the texts
 * shown when start-up stops, the Chinese reason chosen for an unusable program folder by its error
 * code, and the lock that lets one holder use a program folder. The sandbox check reads variables
 * through a lookup callback, so each case supplies its environment from a map. The lock tests open
 * several locks on one folder in the same process and look at each lock's state and at the static
 * isHeld query as locks come and go.
 */
#include "core/start_checks.h"

#include "platform/program_lock.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <map>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

TEST(StartChecks, ChromiumSandboxIsOffOnlyWithItsSwitch)
{
    struct Case {
        std::map<std::string, std::string> environment;
        bool off;
    };
    // Only a whole, whitespace-separated "--no-sandbox" counts: "--no-sandboxes" and
    // "--x=--no-sandbox" contain the text without being that flag, so the sandbox stays on for
    // them.
    const Case cases[] = {
        {{}, false},
        {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"}}, true},
        {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu  --no-sandbox\t--foo"}}, true},
        {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}}, false},
        {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandboxes --x=--no-sandbox"}}, false},
        {{{"QTWEBENGINE_CHROMIUM_FLAGS", ""}}, false},
        // Qt WebEngine switches the sandbox off when this is set at all, also to 0 or nothing.
        {{{"QTWEBENGINE_DISABLE_SANDBOX", "1"}}, true},
        {{{"QTWEBENGINE_DISABLE_SANDBOX", ""}}, true},
    };
    for (const Case& c : cases) {
        // The lookup stands in for the environment: a name missing from the map gives nullopt,
        // which differs from a variable set to an empty string, and the last case depends on that
        // difference.
        const bool off = chromiumSandboxSwitchedOff([&](const std::string& name) -> std::optional<std::string> {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        // Printing the first variable's value identifies which case failed.
        EXPECT_EQ(off, c.off) << (c.environment.empty() ? "" : c.environment.begin()->second);
    }
}

TEST(StartChecks, MessagesSayWhatToDo)
{
    EXPECT_EQ(alreadyRunningMessage(), "Korvane 已在运行");
    EXPECT_NE(rootWithSandboxMessage().find("QTWEBENGINE_CHROMIUM_FLAGS"), std::string::npos);
    EXPECT_NE(rootWithSandboxMessage().find("--no-sandbox"), std::string::npos);
    EXPECT_NE(programFolderNotWritableMessage("/srv/k").find("/srv/k"), std::string::npos);
}

TEST(StartChecks, UnusableProgramFolderIsSaidInChineseWithItsReason)
{
    struct Case {
        std::error_code error;
        std::string reason;
    };
    // not_a_directory and file_exists give the same reason, and an error with no reason of its own
    // falls back to the system's message after a fixed prefix.
    const Case cases[] = {
        {std::make_error_code(std::errc::permission_denied), "没有权限在这里创建或打开这个文件夹。"},
        {std::make_error_code(std::errc::read_only_file_system), "它所在的磁盘是只读的。"},
        {std::make_error_code(std::errc::not_a_directory), "这个位置（或它的上级）是一个文件，不是文件夹。"},
        {std::make_error_code(std::errc::file_exists), "这个位置（或它的上级）是一个文件，不是文件夹。"},
        {std::make_error_code(std::errc::no_space_on_device), "磁盘空间已满。"},
        {std::make_error_code(std::errc::filename_too_long), "路径太长。"},
        {std::make_error_code(std::errc::io_error),
         std::string("系统给出的原因：") + std::make_error_code(std::errc::io_error).message()},
    };
    for (const Case& c : cases) {
        // The message has three lines: the folder exactly as given (here with a space), the
        // reason, and how to choose another folder with --home or KORVANE_HOME.
        EXPECT_EQ(programFolderUnusableMessage("/srv/k data", c.error),
                  "无法使用程序文件夹：/srv/k data\n" + c.reason
                      + "\n请用 --home 选项或环境变量 KORVANE_HOME 指定一个可以写入的文件夹，或者改正这个文件夹的权限。")
            << c.error.message();
    }

    // The error of a file in the folder's place, as the start finds it.
    TempDir dir;
    writeFileBytes(dir.path() / "file", "x");
    // These are a file where the folder should be and a path below that file; whatever error
    // ensureProgramFolder returns for either one must lead to the file-not-folder reason.
    for (const fs::path& home : {dir.path() / "file", dir.path() / "file" / "below"}) {
        const std::error_code error = ensureProgramFolder(home);
        EXPECT_NE(programFolderUnusableMessage(home, error).find("是一个文件，不是文件夹"), std::string::npos)
            << home << " " << error.message();
    }
}

TEST(ProgramFolderLock, OneHolderPerFolderUntilItLetsGo)
{
    TempDir home;
    EXPECT_FALSE(ProgramFolderLock::isHeld(home.path()));
    {
        const ProgramFolderLock first(home.path());
        EXPECT_EQ(first.state(), ProgramFolderLock::State::Held);
        EXPECT_TRUE(ProgramFolderLock::isHeld(home.path()));
        // A second start (its own open file) finds the folder taken.
        const ProgramFolderLock second(home.path());
        // A second lock on a folder that is already held reports HeldElsewhere, and the folder
        // still counts as held.
        EXPECT_EQ(second.state(), ProgramFolderLock::State::HeldElsewhere);
        EXPECT_TRUE(ProgramFolderLock::isHeld(home.path()));
    }
    // Once both locks leave scope, the folder is free and can be held again.
    EXPECT_FALSE(ProgramFolderLock::isHeld(home.path()));
    const ProgramFolderLock again(home.path());
    EXPECT_EQ(again.state(), ProgramFolderLock::State::Held);
    // The lock file gives read and write access to its owner only; masking with perms::all leaves
    // out bits such as sticky or set-id.
    EXPECT_EQ(fs::status(home.path() / kProgramLockFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ProgramFolderLock, FolderWithoutALockFileOfItsOwn)
{
    TempDir dir;
    const ProgramFolderLock missing(dir.path() / "missing");
    // A folder that does not exist gives Unavailable, and isHeld reports it as not held.
    EXPECT_EQ(missing.state(), ProgramFolderLock::State::Unavailable);
    EXPECT_FALSE(ProgramFolderLock::isHeld(dir.path() / "missing"));
    // A link in the lock file's place is not followed.
    korvane::testing::writeFileBytes(dir.path() / "elsewhere", "");
    // A symbolic link where the lock file goes makes the lock Unavailable, even though the link
    // points to an existing file.
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / kProgramLockFile);
    const ProgramFolderLock linked(dir.path());
    EXPECT_EQ(linked.state(), ProgramFolderLock::State::Unavailable);
}

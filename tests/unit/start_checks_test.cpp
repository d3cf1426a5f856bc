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
        const bool off = chromiumSandboxSwitchedOff([&](const std::string& name) -> std::optional<std::string> {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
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
        EXPECT_EQ(second.state(), ProgramFolderLock::State::HeldElsewhere);
        EXPECT_TRUE(ProgramFolderLock::isHeld(home.path()));
    }
    EXPECT_FALSE(ProgramFolderLock::isHeld(home.path()));
    const ProgramFolderLock again(home.path());
    EXPECT_EQ(again.state(), ProgramFolderLock::State::Held);
    EXPECT_EQ(fs::status(home.path() / kProgramLockFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ProgramFolderLock, FolderWithoutALockFileOfItsOwn)
{
    TempDir dir;
    const ProgramFolderLock missing(dir.path() / "missing");
    EXPECT_EQ(missing.state(), ProgramFolderLock::State::Unavailable);
    EXPECT_FALSE(ProgramFolderLock::isHeld(dir.path() / "missing"));
    // A link in the lock file's place is not followed.
    korvane::testing::writeFileBytes(dir.path() / "elsewhere", "");
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / kProgramLockFile);
    const ProgramFolderLock linked(dir.path());
    EXPECT_EQ(linked.state(), ProgramFolderLock::State::Unavailable);
}

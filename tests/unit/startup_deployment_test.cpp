/*
 * Tests the start-up deployment that fills the program folder from built-in resources and from a
 * companion script kept beside the executable. A fake resource source gives each built-in file
 * bytes that name it, and the fixture writes the companion "super" into a separate executable
 * folder before each test. Tests run the deployment one or more times, then check file contents,
 * the inode and bytes of each file to spot rewrites, the full listing below the program folder,
 * and permissions. The behaviour covered: missing files are written, files the user changed are
 * kept, the companion is made to match the one beside the executable, and the browser's "User
 * Data" folder is removed unless deployment is told the folder may be in use.
 */
#include "core/startup_deployment.h"

#include "core/app_state.h"
#include "core/builtin_resources.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

// Built-in files as the resources would hold them: each one's bytes name it.
class FakeBuiltins final : public BuiltinFileSource
{
public:
    FakeBuiltins()
    {
        // Keys are resource paths, so remove() can make a single resource missing, as if the build
        // lacked it.
        for (std::string_view file : builtinSupportFiles())
            m_files[supportFileResourcePath(file)] = "built-in " + std::string(file);
        m_files[std::string(kUserManualResource)] = "%PDF manual";
    }
    std::optional<std::string> read(std::string_view resourcePath) const override
    {
        const auto it = m_files.find(std::string(resourcePath));
        if (it == m_files.end())
            return std::nullopt;
        return it->second;
    }
    void remove(const std::string& resourcePath) { m_files.erase(resourcePath); }

private:
    std::map<std::string, std::string> m_files;
};

// A file's identity: a rewrite (new file renamed into place) changes the inode.
struct Identity {
    // A file rewritten with identical bytes still gets a new inode, so comparing identities
    // catches needless rewrites that comparing bytes alone would miss.
    ino_t inode;
    std::string bytes;
    bool operator==(const Identity&) const = default;
};

class StartupDeploymentTest : public ::testing::Test
{
protected:
    StartupDeploymentTest()
    {
        m_state.programDir.set(m_programDir.path());
        // The companion goes beside the executable, not into the program folder; copying it over
        // is deployment's job.
        writeFileBytes(m_executableDir.path() / "super", kCompanionBytes);
    }

    void run()
    {
        // The empty callback runs at the point where a test could inspect state during start-up.
        StartupDeployment(m_state, m_builtins, ProgramFiles{m_executableDir.path(), "korvane"})
            .runStartup([] {});
    }

    fs::path at(const std::string& relative) const { return m_programDir.path() / relative; }

    // Every file written, with its expected bytes, as paths below the program folder.
    std::map<std::string, std::string> expectedFiles() const
    {
        // Keys are paths relative to the program folder; the manual resource is written under a
        // Chinese file name.
        std::map<std::string, std::string> files;
        for (std::string_view file : builtinSupportFiles())
            files[std::string(file)] = "built-in " + std::string(file);
        files["用户使用手册.pdf"] = "%PDF manual";
        files["super"] = kCompanionBytes;
        return files;
    }

    Identity identity(const std::string& relative) const
    {
        // The result of stat is ignored, so for a missing file the zero-initialised struct gives
        // inode 0.
        struct stat info {};
        ::stat(at(relative).c_str(), &info);
        return Identity{info.st_ino, readFileBytes(at(relative))};
    }

    std::map<std::string, Identity> snapshot() const
    {
        std::map<std::string, Identity> all;
        for (const auto& [file, bytes] : expectedFiles())
            all[file] = identity(file);
        return all;
    }

    std::set<std::string> entriesBelowProgramDir() const
    {
        std::set<std::string> names;
        // The listing includes folders, which is why the first test expects "data", "data/js",
        // "data/images" and "sound" alongside the files.
        for (const auto& entry : fs::recursive_directory_iterator(m_programDir.path()))
            names.insert(fs::relative(entry.path(), m_programDir.path()).generic_string());
        return names;
    }

    // A runnable shell script, so the tests can check that the copy is made executable.
    static constexpr const char* kCompanionBytes = "#!/bin/sh\nexit 0\n";
    TempDir m_programDir;
    TempDir m_executableDir;
    AppState m_state;
    FakeBuiltins m_builtins;
};

TEST_F(StartupDeploymentTest, FirstStartInAnEmptyFolderWritesEveryFile)
{
    run();

    std::set<std::string> expected = {"data", "data/js", "data/images", "sound"};
    for (const auto& [file, bytes] : expectedFiles()) {
        expected.insert(file);
        EXPECT_EQ(readFileBytes(at(file)), bytes) << file;
    }
    // Nothing else: no temporary file left, and none of the Windows program's libraries.
    EXPECT_EQ(entriesBelowProgramDir(), expected);

    // The program copy runs, for its user alone.
    EXPECT_EQ(fs::status(at("super")).permissions(), fs::perms::owner_all);
}

TEST_F(StartupDeploymentTest, VersionIsSetBeforeTheCheckStartsAndTheProfilesGoAfter)
{
    fs::create_directories(at("User Data/profile"));
    std::string versionAtStart;
    bool profilesAtStart = false;
    // The callback sees the version already set and the old profile folder still present; the
    // folder is gone only after the callback returns.
    StartupDeployment(m_state, m_builtins, ProgramFiles{m_executableDir.path(), "korvane"}).runStartup([&] {
        versionAtStart = m_state.fileVersionInfo.get().fileVersion;
        profilesAtStart = fs::exists(at("User Data"));
    });

    EXPECT_EQ(versionAtStart, programFileVersion());
    // Four numbers joined by ".", as "1.0.0.0".
    int parts = 0;
    for (size_t at = 0; at <= versionAtStart.size(); ++parts) {
        const size_t dot = std::min(versionAtStart.find('.', at), versionAtStart.size());
        const std::string part = versionAtStart.substr(at, dot - at);
        EXPECT_TRUE(!part.empty() && part.find_first_not_of("0123456789") == std::string::npos) << versionAtStart;
        at = dot + 1;
    }
    EXPECT_EQ(parts, 4) << versionAtStart;
    EXPECT_TRUE(profilesAtStart);
    EXPECT_FALSE(fs::exists(at("User Data")));
}

TEST_F(StartupDeploymentTest, LaterStartWithEverythingPresentWritesNothing)
{
    run();
    const auto before = snapshot();
    // A second run over unchanged files must leave every inode and every byte as it was.
    run();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(StartupDeploymentTest, DeletedFileIsWrittenAgainAndTheOthersStay)
{
    run();
    for (const auto& [file, bytes] : expectedFiles()) {
        const auto before = snapshot();
        // Each file is deleted in turn; only that file may come back, and every other file must
        // keep its inode.
        fs::remove(at(file));
        run();
        EXPECT_EQ(readFileBytes(at(file)), bytes) << file;
        for (const auto& [other, id] : before) {
            if (other != file) {
                EXPECT_EQ(identity(other), id) << file << " deleted, " << other << " rewritten";
            }
        }
    }
}

TEST_F(StartupDeploymentTest, ChangedDataFileIsLeftUnchanged)
{
    run();
    for (const auto& [file, bytes] : expectedFiles()) {
        // The companion is skipped because it follows the copy beside the executable rather than
        // keeping user changes; the next test covers it.
        if (file == "super")
            continue;
        writeFileBytes(at(file), "changed by the user");
        run();
        EXPECT_EQ(readFileBytes(at(file)), "changed by the user") << file;
    }
}

TEST_F(StartupDeploymentTest, CompanionCopyFollowsTheOneBesideTheExecutable)
{
    run();
    // An upgrade puts a new companion beside the executable: of the same size, of another size;
    // a copy changed by hand is replaced as well.
    const std::string sameSize = std::string(kCompanionBytes).replace(10, 4, "ex 1");
    for (const std::string& beside : {sameSize, std::string("#!/bin/sh\necho new\nexit 0\n")}) {
        writeFileBytes(m_executableDir.path() / "super", beside);
        run();
        EXPECT_EQ(readFileBytes(at("super")), beside);
        EXPECT_EQ(fs::status(at("super")).permissions(), fs::perms::owner_all);
    }
    // A copy edited in the program folder is also replaced by the one beside the executable.
    writeFileBytes(at("super"), "changed by the user");
    run();
    EXPECT_EQ(readFileBytes(at("super")), "#!/bin/sh\necho new\nexit 0\n");
    // No temporary file is left beside the copy.
    EXPECT_EQ(std::count_if(fs::directory_iterator(m_programDir.path()), fs::directory_iterator(),
                            [](const fs::directory_entry& entry) {
                                return entry.path().filename().string().starts_with("super");
                            }),
              1);
}

TEST_F(StartupDeploymentTest, FolderNamedLikeAFileCountsAsPresent)
{
    // A folder at each file's path is taken as present: it stays an empty folder and is neither
    // replaced nor filled.
    for (const auto& [file, bytes] : expectedFiles())
        fs::create_directories(at(file));
    run();
    for (const auto& [file, bytes] : expectedFiles()) {
        EXPECT_TRUE(fs::is_directory(at(file))) << file;
        EXPECT_TRUE(fs::is_empty(at(file))) << file;
    }
}

TEST_F(StartupDeploymentTest, BrowserProfileFolderIsRemovedInAnyLetterCase)
{
    // Each letter case is created and removed in its own run, together with the nested content
    // below it.
    for (const char* name : {"user data", "User Data", "USER DATA"}) {
        fs::create_directories(at(name) / "Ab12Cd34" / "Cache");
        writeFileBytes(at(name) / "Ab12Cd34" / "Cookies", "cookies");
        run();
        EXPECT_FALSE(fs::exists(at(name))) << name;
    }
}

TEST_F(StartupDeploymentTest, ProfilesStayWhileTheFolderMayBeHeldByAnotherCopy)
{
    fs::create_directories(at("User Data") / "Ab12Cd34");
    // With false as the second argument the profile folder stays, while the companion is still
    // copied.
    StartupDeployment(m_state, m_builtins, ProgramFiles{m_executableDir.path(), "korvane"}).runStartup([] {}, false);
    EXPECT_TRUE(fs::is_directory(at("User Data") / "Ab12Cd34"));
    EXPECT_EQ(readFileBytes(at("super")), kCompanionBytes);
}

TEST_F(StartupDeploymentTest, OtherEntriesNearTheProfileNameStay)
{
    // Only a top-level folder whose name is "user data" in any letter case is removed: names close
    // to it, the same name deeper down, and a file with that name all stay.
    fs::create_directories(at("user data2"));
    fs::create_directories(at("userdata"));
    fs::create_directories(at("data/user data"));
    writeFileBytes(at("User Data"), "a file, not the engine's folder");
    run();
    EXPECT_TRUE(fs::is_directory(at("user data2")));
    EXPECT_TRUE(fs::is_directory(at("userdata")));
    EXPECT_TRUE(fs::is_directory(at("data/user data")));
    EXPECT_EQ(readFileBytes(at("User Data")), "a file, not the engine's folder");
}

TEST_F(StartupDeploymentTest, WhatCannotBeWrittenStaysMissingAndTheRestIsWritten)
{
    // "data" is a file, so nothing can go below it; the built-in sound is missing;
    // the companion is not beside the executable.
    writeFileBytes(at("data"), "not a folder");
    // The built-in sound resource is made missing, so that file cannot be written.
    m_builtins.remove(supportFileResourcePath("sound/Logon.wav"));
    fs::remove(m_executableDir.path() / "super");
    run();

    EXPECT_EQ(readFileBytes(at("data")), "not a folder");
    EXPECT_FALSE(fs::exists(at("sound/Logon.wav")));
    EXPECT_FALSE(fs::exists(at("super")));
    EXPECT_EQ(readFileBytes(at("用户使用手册.pdf")), "%PDF manual");
    // The sound folder is still created even though its only file could not be written, and the
    // manual at the top level is written.
    EXPECT_TRUE(fs::is_directory(at("sound")));
}

} // namespace

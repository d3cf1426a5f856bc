#include "core/update_install.h"

#include "common/crypto.h"
#include "core/ini_file.h"
#include "core/update_check.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

constexpr const char* kOldProgram = "old program";
constexpr const char* kNewProgram = "new program, version 1.1";

class UpdateInstallTest : public ::testing::Test
{
protected:
    UpdateInstallTest()
    {
        fs::create_directory(updateDir());
        writeFileBytes(program(), kOldProgram);
        fs::permissions(program(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        m_served = kNewProgram;
        handOver(HandOver{"https://up.example/k-1.1", (m_programDir.path() / "").string(), "korvane",
                          sha256Hex(kNewProgram), "/srv/data of kf", "https://mms.example",
                          "https://up.example/update/update.html"});
    }

    fs::path updateDir() const { return m_programDir.path() / "update"; }
    fs::path program() const { return m_programDir.path() / "korvane"; }

    void handOver(const HandOver& instructions) { ASSERT_TRUE(writeHandOver(updateDir(), instructions)); }

    InstallResult install()
    {
        InstallOptions options;
        options.download = [this](std::string_view url, const fs::path& file, std::string& error) {
            m_downloads.emplace_back(url);
            if (m_served.empty()) {
                error = "the server answered 404";
                return false;
            }
            writeFileBytes(file, m_served);
            return true;
        };
        return installUpdate(updateDir(), options);
    }

    std::set<std::string> programDirEntries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_programDir.path()))
            names.insert(fs::relative(entry.path(), m_programDir.path()).generic_string());
        return names;
    }

    void expectOldProgramUntouched() const
    {
        EXPECT_EQ(readFileBytes(program()), kOldProgram);
        // No download and no half-written copy is left behind.
        EXPECT_EQ(programDirEntries(), (std::set<std::string>{"korvane", "update", "update/key.ini", "update/temp.ini"}));
    }

    TempDir m_programDir;
    std::string m_served;
    std::vector<std::string> m_downloads;
};

TEST_F(UpdateInstallTest, MatchingDownloadReplacesTheProgram)
{
    const InstallResult result = install();
    EXPECT_EQ(result.outcome, InstallOutcome::Installed);
    EXPECT_EQ(result.program, program());
    // Started again on its program folder with the options it ran with.
    EXPECT_EQ(result.programFolder, fs::path("/srv/data of kf"));
    EXPECT_EQ(result.arguments, (std::vector<std::string>{"--home", "/srv/data of kf", "--platform-url",
                                                          "https://mms.example", "--update-url",
                                                          "https://up.example/update/update.html"}));
    EXPECT_EQ(m_downloads, std::vector<std::string>{"https://up.example/k-1.1"});
    EXPECT_EQ(readFileBytes(program()), kNewProgram);
    const fs::perms perms = fs::status(program()).permissions();
    EXPECT_EQ(perms & (fs::perms::owner_exec | fs::perms::group_exec), fs::perms::owner_exec | fs::perms::group_exec);
    EXPECT_EQ(programDirEntries(), (std::set<std::string>{"korvane", "update", "update/key.ini", "update/temp.ini"}));
}

TEST_F(UpdateInstallTest, KeyThatIsNotTheInstructionsDigestIsRefused)
{
    // Instructions changed after the key was made, a key from elsewhere, no key.
    const std::vector<std::function<void()>> tamperings = {
        [this] { writeIniString(updateDir() / "temp.ini", "update", "url", "https://elsewhere.example/x"); },
        [this] { writeIniString(updateDir() / "key.ini", "update", "key", md5Hex("something else")); },
        [this] { writeIniString(updateDir() / "key.ini", "update", "key", ""); },
        [this] { fs::remove(updateDir() / "key.ini"); },
    };
    for (size_t i = 0; i < tamperings.size(); ++i) {
        handOver(HandOver{"https://up.example/k-1.1", (m_programDir.path() / "").string(), "korvane",
                          sha256Hex(kNewProgram)});
        tamperings[i]();
        EXPECT_EQ(install().outcome, InstallOutcome::KeyMismatch) << i;
        EXPECT_TRUE(m_downloads.empty()) << i;
        EXPECT_EQ(readFileBytes(program()), kOldProgram) << i;
    }
}

TEST_F(UpdateInstallTest, KeyInUpperCaseIsAccepted)
{
    const std::string instructions = readFileBytes(updateDir() / "temp.ini");
    writeIniString(updateDir() / "key.ini", "update", "key", md5Hex(instructions, true));
    EXPECT_EQ(install().outcome, InstallOutcome::Installed);
}

TEST_F(UpdateInstallTest, DownloadWithAnotherDigestIsDeletedAndNothingReplaced)
{
    m_served = "a program somebody slipped in";
    EXPECT_EQ(install().outcome, InstallOutcome::DigestMismatch);
    expectOldProgramUntouched();
}

TEST_F(UpdateInstallTest, FailedDownloadLeavesTheProgram)
{
    m_served.clear();
    const InstallResult result = install();
    EXPECT_EQ(result.outcome, InstallOutcome::DownloadFailed);
    EXPECT_EQ(result.detail, "the server answered 404");
    expectOldProgramUntouched();
}

// The program handed over and ended: after a failed update the unchanged program is to start
// again, on its program folder and with its options, so that a copy runs on.
TEST_F(UpdateInstallTest, FailedUpdateKnowsHowToStartTheUnchangedProgram)
{
    struct Case {
        const char* name;
        std::string served;
        bool readOnlyFolder;
        InstallOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"download", "", false, InstallOutcome::DownloadFailed},
        {"digest", "a program somebody slipped in", false, InstallOutcome::DigestMismatch},
        {"replace", kNewProgram, true, InstallOutcome::ReplaceFailed},
    };
    for (const Case& c : cases) {
        if (c.readOnlyFolder && ::geteuid() == 0)
            continue;  // root writes into a read-only folder
        m_served = c.served;
        if (c.readOnlyFolder)
            fs::permissions(m_programDir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        const InstallResult result = install();
        fs::permissions(m_programDir.path(), fs::perms::owner_all);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_TRUE(startsProgramAgain(result.outcome)) << c.name;
        EXPECT_EQ(result.program, program()) << c.name;
        EXPECT_EQ(result.programFolder, fs::path("/srv/data of kf")) << c.name;
        EXPECT_EQ(result.arguments, (std::vector<std::string>{"--home", "/srv/data of kf", "--platform-url",
                                                              "https://mms.example", "--update-url",
                                                              "https://up.example/update/update.html"}))
            << c.name;
        EXPECT_EQ(readFileBytes(program()), kOldProgram) << c.name;
    }
    // Instructions that are not to be trusted, or name no program, start nothing.
    for (const InstallOutcome outcome : {InstallOutcome::NoInstructions, InstallOutcome::KeyMismatch,
                                         InstallOutcome::BadInstructions, InstallOutcome::TargetMissing})
        EXPECT_FALSE(startsProgramAgain(outcome)) << static_cast<int>(outcome);
    EXPECT_TRUE(startsProgramAgain(InstallOutcome::Installed));
}

TEST_F(UpdateInstallTest, MalformedInstructionsAreRefused)
{
    const std::string catalog = (m_programDir.path() / "").string();
    const std::string digest = sha256Hex(kNewProgram);
    const std::vector<HandOver> cases = {
        {"", catalog, "korvane", digest},
        {"https://up.example/k", "", "korvane", digest},
        {"https://up.example/k", catalog, "", digest},
        {"https://up.example/k", catalog, "../korvane", digest},
        {"https://up.example/k", catalog, "bin/korvane", digest},
        {"https://up.example/k", catalog, "..", digest},
        {"https://up.example/k", catalog, "korvane", ""},
        {"https://up.example/k", catalog, "korvane", digest.substr(2)},
        {"https://up.example/k", catalog, "korvane", digest.substr(1) + "x"},
    };
    for (const HandOver& c : cases) {
        handOver(c);
        EXPECT_EQ(install().outcome, InstallOutcome::BadInstructions) << c.catalog << c.filename << " " << c.sha256;
    }
    EXPECT_TRUE(m_downloads.empty());
    EXPECT_EQ(readFileBytes(program()), kOldProgram);
}

TEST_F(UpdateInstallTest, ProgramThatIsNotThereIsNotCreated)
{
    handOver(HandOver{"https://up.example/k", (m_programDir.path() / "").string(), "other", sha256Hex(kNewProgram)});
    EXPECT_EQ(install().outcome, InstallOutcome::TargetMissing);
    EXPECT_FALSE(fs::exists(m_programDir.path() / "other"));
    EXPECT_TRUE(m_downloads.empty());
}

TEST_F(UpdateInstallTest, InstructionsWithoutOptionsStartTheProgramPlain)
{
    handOver(HandOver{"https://up.example/k-1.1", (m_programDir.path() / "").string(), "korvane",
                      sha256Hex(kNewProgram)});
    const InstallResult result = install();
    EXPECT_EQ(result.outcome, InstallOutcome::Installed);
    EXPECT_TRUE(result.arguments.empty());
    EXPECT_TRUE(result.programFolder.empty());
}

TEST(UpdateDownload, IsBoundedInSizeAndTime)
{
    // A download may bring at most 200 MB and may take at most half an hour.
    const InstallOptions options;
    EXPECT_EQ(options.http.maxBytes, 200u * 1024 * 1024);
    EXPECT_GT(options.http.timeout.count(), 0);
    EXPECT_LE(options.http.timeout, std::chrono::minutes(30));
}

TEST_F(UpdateInstallTest, WithoutInstructionsNothingHappens)
{
    fs::remove(updateDir() / "temp.ini");
    EXPECT_EQ(install().outcome, InstallOutcome::NoInstructions);
    EXPECT_TRUE(m_downloads.empty());
}

} // namespace

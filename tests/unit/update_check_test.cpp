/*
 * Tests the update check: comparing version texts, reading the offer from the update page, the
 * question shown to the user, writing the hand-over files the updater reads, and the parts of
 * UpdateChecker that need no reachable server. HandOverTest gives each test its own temporary
 * folder for temp.ini and key.ini. UpdateCheckerTest is itself the UpdatePrompt the checker talks
 * to, answering yes and counting questions and program ends, and it gives the checker an app state
 * tied to a temporary program folder and an executable folder that holds a small updater script.
 * Its https addresses use port 1 of the local host, where every check is expected to end with no
 * page.
 */
#include "core/update_check.h"

#include "common/crypto.h"
#include "common/text.h"
#include "core/app_state.h"
#include "support/recording_shell.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

// A 64-digit lowercase hexadecimal digest used wherever a well-formed SHA256 value is needed; the
// tests only compare it and never compute it.
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(IsNewerVersion, ComparesAsByteTexts)
{
    struct Case {
        const char* newVersion;
        const char* current;
        bool newer;
    };
    const std::vector<Case> cases = {
        {"3.36.0.0", "3.35.0.0", true},
        {"3.35.0.1", "3.35.0.0", true},
        {"3.35.0.0", "3.35.0.0", false},
        {"3.34.9.9", "3.35.0.0", false},
        // By text, not by number: what the update host publishes is ordered this way.
        {"3.100.0.0", "3.35.0.0", false},
        {"10.0.0.0", "9.0.0.0", false},
        // A text that is a prefix of the other is the smaller.
        {"3.35.0.0.1", "3.35.0.0", true},
        {"3.35", "3.35.0.0", false},
        {"1.0.0.0", "", true},
        {"", "1.0.0.0", false},
        // Bytes compare unsigned: a GBK byte is greater than any ASCII one.
        {"3.35\xB0", "3.35z", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(c.newVersion, c.current), c.newer) << c.newVersion << " vs " << c.current;
}

TEST(ParseUpdatePage, TakesTheFirstLineWithItsDigest)
{
    // The page holds two offer lines, and every field of the offer comes from the first one; the
    // second line's version is never used.
    const std::string page = "<html>\r\n<p>Korvane;NewVersion:3.36.0.0;DownloadAdd:https://up.example/k-3.36;"
                             "UpdateTime:2026-12-01;SHA256:"
                             + kDigest + ";</p>\r\nKorvane;NewVersion:9.9;DownloadAdd:x;UpdateTime:y;SHA256:" + kDigest
                             + ";\r\n</html>";
    const std::optional<UpdateOffer> offer = parseUpdatePage(page);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "3.36.0.0");
    EXPECT_EQ(offer->downloadUrl, "https://up.example/k-3.36");
    EXPECT_EQ(offer->sha256, kDigest);
}

TEST(ParseUpdatePage, KeysInOtherLetterCaseStillMatch)
{
    std::string upperDigest = kDigest;
    for (char& c : upperDigest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Key names match in any letter case, and the digest comes back in lowercase even when the
    // page gives it in capitals.
    const std::optional<UpdateOffer> offer = parseUpdatePage(
        "korvane;newversion:3.36.0.0;downloadadd:https://up.example/k;updatetime:2026;sha256:" + upperDigest + ";");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "3.36.0.0");
    EXPECT_EQ(offer->sha256, kDigest);
}

TEST(ParseUpdatePage, WithoutAWellFormedDigestNothingIsOffered)
{
    const std::string line = "Korvane;NewVersion:3.36.0.0;DownloadAdd:https://up.example/k;UpdateTime:2026-12-01;";
    // A digest counts only when "SHA256:" follows the update time's ";" with nothing between them,
    // has exactly 64 hexadecimal digits and is closed by ";"; without such a digest, or without an
    // update time, nothing is offered.
    const std::vector<std::string> pages = {
        line,
        line + "\r\nSHA256:" + kDigest + ";",              // not right after the line
        line + " SHA256:" + kDigest + ";",                 // not right after the line
        line + "SHA256:" + kDigest.substr(1) + ";",        // 63 digits
        line + "SHA256:" + kDigest + "0;",                 // 65 digits
        line + "SHA256:" + kDigest,                        // no closing ";"
        line + "SHA256:" + kDigest.substr(1) + "g;",       // not hexadecimal
        line + "MD5:0123456789abcdef0123456789abcdef;",
        "Korvane;NewVersion:3.36.0.0;DownloadAdd:x;SHA256:" + kDigest + ";",  // no update time
        "",
        "<html>Service unavailable</html>",
    };
    for (const std::string& page : pages)
        EXPECT_FALSE(parseUpdatePage(page)) << page;
}

TEST(UpdateQuestion, TextAndCaption)
{
    // The current version, the first argument, is shown first and the new one second, on lines
    // joined by CR LF.
    EXPECT_EQ(updateQuestion("1.0.0.0", "1.1.0.0"),
              gbk("检测到新版本，是否更新到最新版?\r\n当前版本：1.0.0.0\r\n更新版本：1.1.0.0"));
    EXPECT_EQ(updateQuestionCaption(), gbk("软件更新"));
}

class HandOverTest : public ::testing::Test
{
protected:
    fs::path file(std::string_view name) const { return m_dir.path() / name; }
    TempDir m_dir;
};

TEST_F(HandOverTest, WritesTheInstructionsAndTheirKey)
{
    const HandOver handOver{"https://up.example/k-3.36", "/opt/korvane/", "korvane", kDigest,
                            "/home/kf/Korvane data", "https://mms.example", "https://up.example/update/update.html"};
    ASSERT_TRUE(writeHandOver(m_dir.path(), handOver));

    // temp.ini lists the HandOver fields in their order under [update], each line ending in CR LF,
    // and key.ini holds the md5Hex of exactly those bytes.
    const std::string instructions = "[update]\r\nurl=https://up.example/k-3.36\r\ncatalog=/opt/korvane/\r\n"
                                     "filename=korvane\r\nsha256="
                                     + kDigest
                                     + "\r\nhome=/home/kf/Korvane data\r\nplatform-url=https://mms.example\r\n"
                                       "update-url=https://up.example/update/update.html\r\n";
    EXPECT_EQ(readFileBytes(file("temp.ini")), instructions);
    EXPECT_EQ(readFileBytes(file("key.ini")), "[update]\r\nkey=" + md5Hex(instructions) + "\r\n");
}

TEST_F(HandOverTest, FilesOfAnEarlierHandOverAreDeletedFirst)
{
    writeFileBytes(file("temp.ini"), "[update]\r\nurl=https://old.example/\r\nstale=1\r\n");
    writeFileBytes(file("key.ini"), "[update]\r\nkey=0123\r\nstale=1\r\n");
    writeFileBytes(file("temp.exe"), "half a download");

    // This HandOver leaves its last three fields unset; the test checks only that nothing from the
    // old files remains, that key.ini matches the new temp.ini, and that the leftover temp.exe is
    // gone.
    ASSERT_TRUE(writeHandOver(m_dir.path(), HandOver{"https://up.example/k", "/p/", "korvane", kDigest}));

    const std::string instructions = readFileBytes(file("temp.ini"));
    EXPECT_EQ(instructions.find("stale"), std::string::npos);
    EXPECT_EQ(instructions.find("old.example"), std::string::npos);
    EXPECT_EQ(readFileBytes(file("key.ini")), "[update]\r\nkey=" + md5Hex(instructions) + "\r\n");
    EXPECT_FALSE(fs::exists(file("temp.exe")));
}

TEST_F(HandOverTest, AValueThatWouldBreakTheFileIsRefused)
{
    // A CR LF inside a value would add a line of its own to temp.ini, so the hand-over fails and
    // no key.ini is written.
    EXPECT_FALSE(writeHandOver(m_dir.path(), HandOver{"https://up.example/k\r\nurl=x", "/p/", "korvane", kDigest}));
    EXPECT_FALSE(fs::exists(file("key.ini")));
}

// The updater would read a folder "Korvane data " as "Korvane data", and start the program on
// another folder: such a hand-over is refused and the user is told which text is at fault.
TEST_F(HandOverTest, AValueWithBlanksAtItsEndsIsRefusedAndNamed)
{
    // A space or tab at either end of the home folder makes the hand-over fail, and the message
    // quotes that value as it was given.
    for (const char* home : {"/home/kf/Korvane data ", " /home/kf/Korvane data", "/home/kf/Korvane data\t"}) {
        const HandOver handOver{"https://up.example/k", "/p/", "korvane", kDigest, home};
        EXPECT_FALSE(writeHandOver(m_dir.path(), handOver)) << home;
        EXPECT_FALSE(fs::exists(file("key.ini"))) << home;
        EXPECT_EQ(handOverFailureMessage(handOver, m_dir.path()),
                  gbk("没有进行更新：路径或地址“") + home
                      + gbk("”的开头或结尾有空格，更新程序无法原样接过它。请换用开头和结尾都没有空格的文件夹后再更新。"));
    }
    const HandOver plain{"https://up.example/k", "/p/", "korvane", kDigest, "/home/kf/Korvane data"};
    // A value without such blanks gets the other message, which names the folder where the
    // instructions could not be written.
    EXPECT_EQ(handOverFailureMessage(plain, "/srv/k/update"), gbk("没有进行更新：无法在文件夹 /srv/k/update 中写入更新说明。"));
}

// The parts of the check that need no server.
class UpdateCheckerTest : public ::testing::Test, public UpdatePrompt
{
protected:
    // Points the state at the temporary program folder, sets the current version, and writes the
    // script that the checker copies as the updater.
    UpdateCheckerTest()
    {
        m_state.programDir.set(m_programDir.path());
        m_state.fileVersionInfo.set(FileVersionInfo{"1.0.0.0"});
        writeFileBytes(m_executableDir.path() / "korvane-updater", "#!/bin/sh\n");
    }

    // Answers yes to every question, so an offer that was found would go on to the hand-over; each
    // call is counted, so m_questions stays 0 when no page is read.
    bool askToUpdate(std::string_view, std::string_view) override
    {
        ++m_questions;
        return true;
    }
    void tell(std::string_view, std::string_view) override { ++m_questions; }
    // Counts requests to end the program instead of ending it.
    void endProgram() override { ++m_ends; }

    // Builds a fresh checker for each call and runs the check on the calling thread.
    UpdateOutcome check()
    {
        UpdateChecker checker(m_state, *this, m_shell, ProgramFiles{m_executableDir.path(), "korvane"});
        return checker.checkForUpdate();
    }

    TempDir m_programDir;
    TempDir m_executableDir;
    AppState m_state;
    fakes::RecordingShell m_shell;
    int m_questions = 0;
    int m_ends = 0;
};

// With no update address the check stops before touching any file: start and wait leave no
// outcome, and no update folder is created.
TEST_F(UpdateCheckerTest, WithoutAnUpdateAddressNothingRuns)
{
    UpdateChecker checker(m_state, *this, m_shell, ProgramFiles{m_executableDir.path(), "korvane"});
    checker.start();
    checker.wait();
    EXPECT_FALSE(checker.outcome());
    EXPECT_EQ(checker.checkForUpdate(), UpdateOutcome::NoUpdateAddress);
    EXPECT_FALSE(fs::exists(m_programDir.path() / "update"));
}

TEST_F(UpdateCheckerTest, PlainHttpAndUnreachableHostsGiveNoPage)
{
    // Plain http, another scheme, text that is not an address and an https host that does not
    // answer all end with NoPage, with no question asked and no shell call made.
    for (const char* address : {"http://127.0.0.1:1/update/update.html", "https://127.0.0.1:1/update/update.html",
                                "ftp://127.0.0.1/update/update.html", "not an address"}) {
        m_state.updateUrl.set(address);
        EXPECT_EQ(check(), UpdateOutcome::NoPage) << address;
    }
    EXPECT_EQ(m_questions, 0);
    EXPECT_TRUE(m_shell.calls().empty());
}

TEST_F(UpdateCheckerTest, TheUpdaterIsPutInPlaceBeforeThePageIsRead)
{
    m_state.updateUrl.set("https://127.0.0.1:1/update/update.html");
    check();
    // Even though the page cannot be read, the check first copies the updater from beside the
    // executable into the update subfolder of the program folder and makes it executable by its
    // owner.
    const fs::path updater = m_programDir.path() / "update" / "korvane-updater";
    EXPECT_EQ(readFileBytes(updater), "#!/bin/sh\n");
    EXPECT_EQ(fs::status(updater).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    // The same updater is left as it is (not even rewritten) ...
    const auto written = fs::last_write_time(updater);
    // Moving the write time back an hour makes any rewrite show up as a changed time.
    fs::last_write_time(updater, written - std::chrono::hours(1));
    check();
    EXPECT_EQ(fs::last_write_time(updater), written - std::chrono::hours(1));

    // ... the copy of an earlier version, or one changed since, is replaced by the one beside the
    // executable, of the same size or not.
    for (const char* copy : {"changed", "#!/bin/sh\r", "#!/bin/sh\n# and an old line\n"}) {
        // A copy with other content is replaced whether it is shorter, the same length with one
        // byte changed, or longer, and it stays executable.
        writeFileBytes(updater, copy);
        check();
        EXPECT_EQ(readFileBytes(updater), "#!/bin/sh\n") << copy;
        EXPECT_EQ(fs::status(updater).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    }
    // The update folder ends up holding only the updater, so replacing it leaves no other file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(updater.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(UpdateCheckerTest, StartRunsTheCheckOnItsOwnThread)
{
    m_state.updateUrl.set("https://127.0.0.1:1/update/update.html");
    UpdateChecker checker(m_state, *this, m_shell, ProgramFiles{m_executableDir.path(), "korvane"});
    // start runs the same check on another thread, and wait blocks until it ends; after that,
    // outcome holds what checkForUpdate returned.
    checker.start();
    checker.wait();
    EXPECT_EQ(checker.outcome(), UpdateOutcome::NoPage);
}

} // namespace

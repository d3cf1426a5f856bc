/*
 * Runs the INI reader and writer against real files in a temporary folder. readIniString must take
 * hand-edited files with mixed line ends, a byte-order mark, blanks, comments and GBK names, and
 * must cut long values without splitting a two-byte character. It gives the default when the file
 * cannot be read. writeIniString must change only the targeted entry, keep the file's line-end
 * style, BOM and permissions, and refuse any entry a later read would not give back unchanged.
 * Each test gets its own folder from the fixture, and every case rewrites or removes the same
 * system.ini before it runs, so cases do not see each other's content.
 */
#include "core/ini_file.h"

#include "common/text.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

// Passed as the default so that an absent key can be told apart from a key whose value is empty,
// as the "empty value is not the default" case needs.
constexpr const char* kAbsent = "<absent>";

// m_dir is a fresh temporary folder for each test, and file() always names the same path inside
// it. A test that puts a folder at that path therefore affects only itself.
class IniFileTest : public ::testing::Test
{
protected:
    fs::path file() const { return m_dir.path() / "system.ini"; }

    // Entries come in directory-iterator order, which is unspecified. The only check that uses
    // this list expects exactly one name, so order does not matter there.
    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir m_dir;
};

TEST_F(IniFileTest, ReadsHandEditedFiles)
{
    struct Case {
        const char* name;
        std::string content;
        std::string section;
        std::string key;
        std::string expected;
    };
    // The cases fix the reader's rules: names match without ASCII case but values keep theirs, and
    // blanks around names and values are dropped. Only the first = splits a line, and lines
    // starting with ; after blanks are skipped. A header missing its ] still opens the section.
    // Keys before the first header or in another section are never found, and of two keys that
    // fold to the same name, the first wins.
    const std::vector<Case> cases = {
        {"crlf", "[system]\r\nkeywords-reply=true\r\n", "system", "keywords-reply", "true"},
        {"lf", "[system]\nkeywords-reply=true\n", "system", "keywords-reply", "true"},
        {"no final line end", "[system]\r\na=1\r\nkeywords-reply=true", "system", "keywords-reply", "true"},
        {"bom", "\xEF\xBB\xBF[system]\r\nkeywords-reply=true\r\n", "system", "keywords-reply", "true"},
        {"blanks", "  [ system ]  \r\n \t keywords-reply \t=  true \t\r\n", "system", "keywords-reply", "true"},
        {"case of names", "[SyStEm]\r\nKEYWORDS-Reply=true\r\n", "SYSTEM", "keywords-reply", "true"},
        {"value keeps its case", "[system]\r\nk=TRUE\r\n", "system", "k", "TRUE"},
        {"empty value is not the default", "[system]\r\nk=\r\n", "system", "k", ""},
        {"blank value is empty", "[system]\r\nk=   \r\n", "system", "k", ""},
        {"value with =", "[system]\r\nk=a=b\r\n", "system", "k", "a=b"},
        {"comment lines", "; head\r\n[system]\r\n;k=1\r\n  ; k=2\r\nk=3\r\n", "system", "k", "3"},
        {"commented key only", "[system]\r\n;k=1\r\n", "system", "k", kAbsent},
        {"line without =", "[system]\r\nk\r\n", "system", "k", kAbsent},
        {"key of another section", "[other]\r\nk=1\r\n[system]\r\nj=2\r\n", "system", "k", kAbsent},
        {"section after another", "[other]\r\nk=1\r\n\r\n[system]\r\nk=2\r\n", "system", "k", "2"},
        {"key before any section", "k=1\r\n[system]\r\n", "system", "k", kAbsent},
        {"first of two keys", "[system]\r\nk=1\r\nK=2\r\n", "system", "k", "1"},
        {"header without ]", "[system\r\nk=1\r\n", "system", "k", "1"},
        {"GBK value", "[system]\r\nk=" + gbk("你好，世界") + "\r\n", "system", "k", gbk("你好，世界")},
        {"GBK key", "[system]\r\n" + gbk("关键词") + "=1\r\n", "system", gbk("关键词"), "1"},
        // Only ASCII letters fold: the second byte of a two-byte character does not.
        {"trail byte is no letter", "[system]\r\n\xB0\x41=1\r\n", "system", "\xB0\x61", kAbsent},
        {"empty file", "", "system", "k", kAbsent},
    };
    // writeFileBytes replaces the whole file, so each case reads only its own content.
    for (const auto& c : cases) {
        writeFileBytes(file(), c.content);
        EXPECT_EQ(readIniString(file(), c.section, c.key, kAbsent), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, MissingOrUnreadableFileGivesTheDefault)
{
    // The fixture's folder is fresh, so system.ini does not exist yet here.
    EXPECT_EQ(readIniString(file(), "system", "k", "dflt"), "dflt");
    EXPECT_EQ(readIniString(m_dir.path() / "no" / "such.ini", "system", "k", "dflt"), "dflt");
    // create_directory succeeds because nothing is at that path yet. Reading a folder must give
    // the default just as a missing file does.
    fs::create_directory(file());  // a folder where the file should be
    EXPECT_EQ(readIniString(file(), "system", "k", "dflt"), "dflt");
}

TEST_F(IniFileTest, LongValuesAreCutLikeTheReadBuffer)
{
    struct Case {
        const char* name;
        std::string value;
        size_t expectedLength;
    };
    // gbk("中") must be two bytes for the 10,240 count in the loop below to hold.
    const std::string twoByte = gbk("中");
    std::string gbkValue;
    for (int i = 0; i < 5120; ++i)
        gbkValue += twoByte;  // 10,240 bytes
    // For "never half a character", 10,238 is even, so the cut falls between two whole characters:
    // the reader drops the character the limit would split rather than keep its first byte.
    const std::vector<Case> cases = {
        {"at the limit", std::string(kIniValueLimit, 'x'), kIniValueLimit},
        {"one byte over", std::string(10240, 'x'), kIniValueLimit},
        {"far over", std::string(50000, 'x'), kIniValueLimit},
        {"never half a character", gbkValue, 10238},
        // The euro sign (0x80) is a character of one byte: it fits into the last place.
        {"euro sign in the last place", std::string(kIniValueLimit - 1, 'x') + "\x80" + "y", kIniValueLimit},
    };
    for (const auto& c : cases) {
        writeFileBytes(file(), "[system]\r\nk=" + c.value + "\r\n");
        // This call passes no default, so only the length and prefix of the value are compared.
        const std::string read = readIniString(file(), "system", "k");
        EXPECT_EQ(read.size(), c.expectedLength) << c.name;
        EXPECT_EQ(read, c.value.substr(0, c.expectedLength)) << c.name;
    }
}

TEST_F(IniFileTest, WriteKeepsTheRestOfTheFile)
{
    struct Case {
        const char* name;
        std::string before;
        std::string section;
        std::string key;
        std::string value;
        std::string after;
    };
    // The expected texts show how the writer places entries. An existing line becomes key=value in
    // the caller's spelling, and the old blanks are dropped. A new key goes right after the
    // section's last entry, ahead of any comment or blank line that follows it. A missing section
    // is appended at the end. The file's own line end is reused: LF stays LF, and a new file gets
    // CR LF.
    const std::vector<Case> cases = {
        {"new file", "", "system", "k", "v", "[system]\r\nk=v\r\n"},
        {"replaced in place",
         "; settings\r\n[other]\r\nk=1\r\n\r\n[system]\r\na=1\r\n k = old \r\nb=2\r\n",
         "system", "k", "new",
         "; settings\r\n[other]\r\nk=1\r\n\r\n[system]\r\na=1\r\nk=new\r\nb=2\r\n"},
        {"names matched without case", "[SYSTEM]\r\nKeywords-Reply=false\r\n", "system", "keywords-reply", "true",
         "[SYSTEM]\r\nkeywords-reply=true\r\n"},
        {"new key after the section's last entry",
         "[system]\r\na=1\r\n; about other\r\n\r\n[other]\r\nb=2\r\n", "system", "k", "v",
         "[system]\r\na=1\r\nk=v\r\n; about other\r\n\r\n[other]\r\nb=2\r\n"},
        {"new key in an empty section", "[system]\r\n[other]\r\n", "system", "k", "v",
         "[system]\r\nk=v\r\n[other]\r\n"},
        {"section without final line end", "[system]", "system", "k", "v", "[system]\r\nk=v\r\n"},
        {"missing section appended", "[other]\r\nb=2", "system", "k", "v", "[other]\r\nb=2\r\n[system]\r\nk=v\r\n"},
        // A last line that ends in a lone CR gets its LF before anything follows it.
        {"last entry ends in CR", "[system]\r\nkeywords-reply=true\r", "system", "random-reply", "true",
         "[system]\r\nkeywords-reply=true\r\nrandom-reply=true\r\n"},
        {"last section ends in CR", "[other]\r\nb=2\r", "system", "k", "v", "[other]\r\nb=2\r\n[system]\r\nk=v\r\n"},
        {"section header ends in CR", "[system]\r", "system", "k", "v", "[system]\r\nk=v\r\n"},
        {"LF file stays LF", "[system]\na=1\n", "system", "k", "v", "[system]\na=1\nk=v\n"},
        {"BOM kept", "\xEF\xBB\xBF[system]\r\nk=1\r\n", "system", "k", "2", "\xEF\xBB\xBF[system]\r\nk=2\r\n"},
        {"BOM only", "\xEF\xBB\xBF", "system", "k", "v", "\xEF\xBB\xBF[system]\r\nk=v\r\n"},
        {"empty value", "[system]\r\nk=1\r\n", "system", "k", "", "[system]\r\nk=\r\n"},
        {"GBK value", "", "system", "k", gbk("随机回复"), "[system]\r\nk=" + gbk("随机回复") + "\r\n"},
        {"blanks inside a value", "", "system", "k", "a \tb", "[system]\r\nk=a \tb\r\n"},
        {"value as long as a read gives", "", "system", "k", std::string(kIniValueLimit, 'x'),
         "[system]\r\nk=" + std::string(kIniValueLimit, 'x') + "\r\n"},
    };
    for (const auto& c : cases) {
        // Each case starts from no file at all. An empty `before` means no file was written, not
        // that an empty file exists.
        fs::remove(file());
        if (!c.before.empty())
            writeFileBytes(file(), c.before);
        ASSERT_TRUE(writeIniString(file(), c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(readFileBytes(file()), c.after) << c.name;
        // Reading the value back checks the round trip: whatever the writer accepts, the reader
        // gives back unchanged.
        EXPECT_EQ(readIniString(file(), c.section, c.key, kAbsent), c.value) << c.name;
    }
    // The entry that ended the file reads as it did.
    writeFileBytes(file(), "[system]\r\nkeywords-reply=true\r");
    // The file ends in a lone CR here. The old entry must still read "true" and not pick up the CR
    // once a line is added after it.
    ASSERT_TRUE(writeIniString(file(), "system", "random-reply", "true"));
    EXPECT_EQ(readIniString(file(), "system", "keywords-reply", kAbsent), "true");
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"system.ini"});  // no new file left behind
}

TEST_F(IniFileTest, WritesThatCannotBeStoredFailAndChangeNothing)
{
    const std::string before = "[system]\r\nk=1\r\n";
    writeFileBytes(file(), before);
    struct Case {
        const char* name;
        std::string section;
        std::string key;
        std::string value;
    };
    // Each refused write would either start a new line, section, comment or key (CR, LF, zero
    // byte, =, ;, [, ]), name nothing, or store something a read would give back differently. A
    // read drops blanks at the ends of a value and cuts at kIniValueLimit.
    const std::vector<Case> cases = {
        {"line break in value", "system", "k", "2\r\n[system]\r\nevil=1"},
        {"LF in value", "system", "k", "2\nx=1"},
        {"zero byte in value", "system", "k", std::string("2\0x", 3)},
        {"= in key", "system", "k=x", "2"},
        {"comment key", "system", ";k", "2"},
        {"section key", "system", "[k", "2"},
        {"empty key", "system", "", "2"},
        {"empty section", "", "k", "2"},
        {"] in section", "sys]tem", "k", "2"},
        {"line break in section", "system\r\n", "k", "2"},
        // Values the reader would give back otherwise: without their blanks, or cut.
        {"blank at the end of value", "system", "k", "/home/merchant/korvane "},
        {"blank at the start of value", "system", "k", " 2"},
        {"tab at the end of value", "system", "k", "2\t"},
        {"blanks only", "system", "k", "  "},
        {"value longer than a read gives", "system", "k", std::string(kIniValueLimit + 1, 'x')},
    };
    for (const auto& c : cases) {
        // The file is compared byte for byte after every refusal, so the writer must check its
        // input before it touches the file.
        EXPECT_FALSE(writeIniString(file(), c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(readFileBytes(file()), before) << c.name;
    }
}

TEST_F(IniFileTest, MissingFolderOrFolderInPlaceOfTheFileFails)
{
    const fs::path inMissingFolder = m_dir.path() / "gone" / "system.ini";
    // The failed write must not create the missing folder.
    EXPECT_FALSE(writeIniString(inMissingFolder, "system", "k", "v"));
    EXPECT_FALSE(fs::exists(inMissingFolder.parent_path()));

    // A folder stands where the file belongs. The write fails and must leave the folder as it is.
    fs::create_directory(file());
    EXPECT_FALSE(writeIniString(file(), "system", "k", "v"));
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(IniFileTest, ReadOnlyFileIsNotReplaced)
{
    writeFileBytes(file(), "[system]\r\nk=1\r\n");
    // Read-only for everyone, including the owner.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // If the file still opens for appending, the process can ignore permissions (for example as a
    // superuser), and the refusal cannot be tested.
    if (std::FILE* probe = std::fopen(file().string().c_str(), "ab")) {
        std::fclose(probe);
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }
    EXPECT_FALSE(writeIniString(file(), "system", "k", "2"));
    EXPECT_EQ(readIniString(file(), "system", "k"), "1");
}

TEST_F(IniFileTest, ReplacedFileKeepsItsPermissions)
{
    writeFileBytes(file(), "[system]\r\n");
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // The owner-only mode is unlike a usual default, so a replacement file made with default
    // permissions would be caught by the check below.
    fs::permissions(file(), ownerOnly);
    ASSERT_TRUE(writeIniString(file(), "system", "k", "v"));
    EXPECT_EQ(fs::status(file()).permissions(), ownerOnly);
}

TEST_F(IniFileTest, ConcurrentWritesLoseNoKey)
{
    constexpr int kThreads = 8;
    constexpr int kKeysPerThread = 100;
    // Every thread waits at the latch until all eight have arrived, so the writes overlap as much
    // as possible.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &start] {
            start.arrive_and_wait();
            for (int i = 0; i < kKeysPerThread; ++i) {
                // Keys differ per thread and index, so no two writes target the same key. Each
                // write must still keep every key the other threads have already stored.
                const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                // The result is not checked here; the loops after the join check that every key
                // made it.
                writeIniString(file(), "system", key, std::to_string(i));
                // A reader running beside the writers sees whole files only.
                EXPECT_EQ(readIniString(file(), "system", key, kAbsent), std::to_string(i));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // After all threads have joined, all 800 keys (8 × 100) must be present with their values.
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeysPerThread; ++i) {
            const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
            EXPECT_EQ(readIniString(file(), "system", key, kAbsent), std::to_string(i)) << key;
        }
    }
}

} // namespace

/*
 * Tests MissLog, which appends lines of the form "YYYY/MM/DD hh:mm:ss", four spaces, the text,
 * four spaces, the detail, and CR LF to keyworderrorlog.txt in the account folder. It can also
 * read that file whole or empty it. The fixture pins a fake clock so that every timestamp is
 * known. Without an account folder, no path is given and nothing is written or read.
 */
#include "core/miss_log.h"

#include "common/text.h"
#include "core/app_state.h"
#include "support/fake_local_clock.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

class MissLogTest : public ::testing::Test
{
protected:
    // The body runs after m_log has been built, so MissLog must look up the account folder on each
    // call rather than at construction.
    MissLogTest() { m_state.accountDir.set(m_dir.path()); }

    std::filesystem::path file() const { return m_dir.path() / "keyworderrorlog.txt"; }

    TempDir m_dir;
    AppState m_state;
    fakes::FakeLocalClock m_clock{CivilTime{2024, 3, 3, 14, 5, 9}};
    MissLog m_log{m_state, m_clock};
};

TEST_F(MissLogTest, LineFormatAndAppending)
{
    EXPECT_EQ(m_log.file(), file());
    m_log.append(gbk("在吗"));
    const std::string first = "2024/03/03 14:05:09    " + gbk("在吗") + "    \r\n";
    EXPECT_EQ(readFileBytes(file()), first);
    m_log.append("hi", "detail");
    EXPECT_EQ(readFileBytes(file()), first + "2024/03/03 14:05:09    hi    detail\r\n");

    // Writers on several threads lose no line.
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this] {
            for (int i = 0; i < 100; ++i)
                m_log.append("x");
        });
    for (std::thread& writer : writers)
        writer.join();
    const std::string content = readFileBytes(file());
    const std::string line = "2024/03/03 14:05:09    x    \r\n";
    // 37 is the length of the "hi    detail" line, so the size shows that no bytes were added or
    // lost between lines.
    EXPECT_EQ(content.size(), first.size() + 37 + 400 * line.size());
    size_t count = 0;
    for (size_t pos = content.find(line); pos != std::string::npos; pos = content.find(line, pos + 1))
        ++count;
    EXPECT_EQ(count, 400u);
}

TEST_F(MissLogTest, IsReadWholeAndClearedAtOnce)
{
    // A missing file reads as nullopt, whereas a cleared file still exists and reads as an empty
    // string.
    EXPECT_EQ(m_log.read(), std::nullopt);
    const std::string log = gbk("2024/03/05 14:07:09    有货吗    \r\n");
    writeFileBytes(file(), log);
    EXPECT_EQ(m_log.read(), log);
    EXPECT_TRUE(m_log.clear());
    EXPECT_TRUE(std::filesystem::exists(file()));
    EXPECT_EQ(m_log.read(), "");
}

TEST(MissLogWithoutAccount, NothingIsWrittenOrRead)
{
    AppState noAccount;
    // Built without a clock, and const, yet append, read and clear can still be called.
    const MissLog log(noAccount);
    EXPECT_EQ(log.file(), std::filesystem::path());
    log.append("early");
    EXPECT_EQ(log.read(), std::nullopt);
    EXPECT_FALSE(log.clear());
    // The relative path checks that an empty folder does not make the log fall back to the working
    // directory.
    EXPECT_FALSE(std::filesystem::exists("keyworderrorlog.txt"));
}

} // namespace

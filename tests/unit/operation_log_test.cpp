/*
 * Tests OperationLog, which appends timestamped lines to a file per day, named YYYYMMDD.txt, in
 * the state's log folder. Lines use the same two-column layout with four-space gaps and CR LF. The
 * file name comes from the clock at each write, so a write after midnight goes to the next day's
 * file. The log folder is recreated if it was deleted, but its parent is never created. Nothing is
 * written while the log folder is empty. Lines written from many threads each arrive whole.
 */
#include "core/operation_log.h"

#include "common/date_time.h"
#include "common/text.h"
#include "core/app_state.h"
#include "support/fake_local_clock.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

class OperationLogTest : public ::testing::Test
{
protected:
    OperationLogTest()
    {
        m_state.accountDir.set(m_dir.path());
        m_state.logDir.set(logDir());
    }

    // Later writes take their date and time from the newly set time.
    void pinClock(CivilTime time) { m_clock.set(time); }

    fs::path logDir() const { return m_dir.path() / "log"; }

    TempDir m_dir;
    AppState m_state;
    fakes::FakeLocalClock m_clock{CivilTime{2024, 5, 1, 13, 7, 9}};
    OperationLog m_log{m_state, m_clock};
};

// Splits on CR LF and keeps a final piece without CR LF, so an unterminated tail is still checked.
std::vector<std::string> splitLines(const std::string& content)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        const size_t end = content.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(content.substr(pos));  // a line without its CR LF
            break;
        }
        lines.push_back(content.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

TEST_F(OperationLogTest, LinesOfTheDay)
{
    EXPECT_EQ(m_log.todayFile(), logDir() / "20240501.txt");
    m_log.write(gbk("登录"));
    m_log.write(gbk("[自动回复]"), gbk("[买家|在吗|在的]"));
    EXPECT_EQ(readFileBytes(logDir() / "20240501.txt"),
              "2024/05/01 13:07:09    " + gbk("登录") + "    \r\n"
                  + "2024/05/01 13:07:09    " + gbk("[自动回复]") + "    " + gbk("[买家|在吗|在的]") + "\r\n");
}

TEST_F(OperationLogTest, AppendsToTheExistingFile)
{
    fs::create_directory(logDir());
    writeFileBytes(logDir() / "20240501.txt", "earlier\r\n");
    m_log.write("x", "y");
    EXPECT_EQ(readFileBytes(logDir() / "20240501.txt"), "earlier\r\n2024/05/01 13:07:09    x    y\r\n");
}

TEST_F(OperationLogTest, MidnightStartsANewFile)
{
    // One second before midnight and midnight itself land in two files, 20231231.txt and
    // 20240101.txt.
    pinClock({2023, 12, 31, 23, 59, 59});
    m_log.write("before");
    pinClock({2024, 1, 1, 0, 0, 0});
    EXPECT_EQ(m_log.todayFile(), logDir() / "20240101.txt");
    m_log.write("after");
    EXPECT_EQ(readFileBytes(logDir() / "20231231.txt"), "2023/12/31 23:59:59    before    \r\n");
    EXPECT_EQ(readFileBytes(logDir() / "20240101.txt"), "2024/01/01 00:00:00    after    \r\n");
}

TEST_F(OperationLogTest, DeletedLogFolderIsCreatedAgain)
{
    m_log.write("one");
    // Removing the folder between writes checks that the folder is looked for again on each write.
    fs::remove_all(logDir());
    m_log.write("two");
    EXPECT_EQ(readFileBytes(logDir() / "20240501.txt"), "2024/05/01 13:07:09    two    \r\n");
}

TEST_F(OperationLogTest, MissingAccountFolderLosesTheLineQuietly)
{
    // Only the last folder of this path is missing its parent, and the write must neither create
    // "gone" nor fail loudly.
    m_state.logDir.set(m_dir.path() / "gone" / "log");
    m_log.write("lost");
    EXPECT_FALSE(fs::exists(m_dir.path() / "gone"));
}

TEST_F(OperationLogTest, NothingIsWrittenBeforeTheLogFolderIsSet)
{
    // Setting an empty path after construction also checks that the folder is read per call.
    m_state.logDir.set({});
    EXPECT_EQ(m_log.todayFile(), fs::path());
    m_log.write("early");
    EXPECT_FALSE(fs::exists(logDir()));
    EXPECT_FALSE(fs::exists("20240501.txt"));
}

TEST_F(OperationLogTest, ThreadsLoseNoLineAndNeverInterleave)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    // Details of different lengths, so that a torn or mixed line shows.
    const auto detail = [](int thread, int i) {
        // The padding of i % 97 'x' characters gives lengths from 0 to 96, so a torn or spliced
        // line cannot match any expected line.
        return "t" + std::to_string(thread) + "-" + std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x');
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                m_log.write(gbk("[自动回复]"), detail(t, i));
        });
    }
    for (auto& thread : threads)
        thread.join();

    const std::string content = readFileBytes(logDir() / "20240501.txt");
    // The file must end on a full line ending, not in the middle of a line.
    ASSERT_EQ(content.substr(content.size() - 2), "\r\n");
    const std::string head = "2024/05/01 13:07:09    " + gbk("[自动回复]") + "    ";
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i)
            expected.insert(head + detail(t, i));
    }
    const std::vector<std::string> lines = splitLines(content);
    // The count, together with the set equality below, shows that no line was dropped or repeated.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::set<std::string> seen;
    for (const auto& line : lines) {
        // Each line must equal one whole expected line, so pieces of two writes mixed together
        // fail here.
        EXPECT_TRUE(expected.count(line)) << "torn line: " << line;
        seen.insert(line);
    }
    EXPECT_EQ(seen, expected);
}

} // namespace

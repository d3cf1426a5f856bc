/*
 * Checks the pure decisions and file helpers behind the browser's events: where a new window goes,
 * whether the chat view takes a pop-up, whether a person's input started something, how often the
 * download folder opens, which scripts a finished load gets, how the page's keyboard reports move
 * the idle flag and press count, and how error-page and download files are named and written. Most
 * tests are tables of cases run in a loop, and each failure message carries that case's inputs.
 * The file tests share a fixture that gives every test a fresh temporary folder and removes it
 * afterwards.
 */
#include "browser/browser_events.h"
#include "common/embedded_resources.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace korvane;

namespace {
// The base every routePopup case is measured against: a target counts as the platform's only when
// its scheme, host and port match this origin.
const std::string kBase = "https://mms.pinduoduo.com";

// File names are UTF-8 on Linux; the literals of this file are UTF-8 too.
std::filesystem::path u8path(const char* name)
{
    // Builds the path from the bytes as they stand. On Linux a narrow string is taken byte for
    // byte, so a UTF-8 name here names the same file that the code under test creates.
    return std::filesystem::path(std::string(name));
}
} // namespace

// Every row gives a target, the number of open views and the route expected for a pop-up the user
// started. With fewer than 2 views a platform address goes nowhere, while another origin still
// goes to the default browser (the rows with 1 and 0 views). Three views still route like two.
TEST(PopupRoute, ChoosesTheViewByAddress)
{
    struct Case {
        const char* target;
        // The view count the caller reports. Only rows with 2 or more reach the chat or
        // back-office view.
        int views;
        PopupRoute route;
    };
    const Case cases[] = {
        {"https://mms.pinduoduo.com/chat-merchant/index.html?a=1", 2, PopupRoute::ChatView},
        // The platform's origin written otherwise: a view, but the chat view only for the
        // host and path as written (browsers hand addresses over in their usual form).
        {"https://MMS.pinduoduo.com:443/chat-merchant/index.html", 2, PopupRoute::BackOfficeView},
        {"https://mms.pinduoduo.com/chat-merchant/index.html", 1, PopupRoute::Nowhere},
        {"https://mms.pinduoduo.com/chat-merchant/index.html", 0, PopupRoute::Nowhere},
        {"https://mms.pinduoduo.com/goods/list", 2, PopupRoute::BackOfficeView},
        {"https://mms.pinduoduo.com/goods/list", 3, PopupRoute::BackOfficeView},
        {"https://mms.pinduoduo.com/goods/list", 1, PopupRoute::Nowhere},
        // Case-sensitive: the path in upper case is any other address.
        {"https://mms.pinduoduo.com/CHAT-MERCHANT/INDEX.HTML", 2, PopupRoute::BackOfficeView},
        // Other origins are not the platform's: another host, scheme or port, also one that
        // carries the platform's host and path further on, opens in the default browser.
        {"https://other.example/chat-merchant/index.html", 2, PopupRoute::DefaultBrowser},
        {"https://other.example/mms.pinduoduo.com/chat-merchant/index.html", 2, PopupRoute::DefaultBrowser},
        {"https://mms.pinduoduo.com.other.example/chat-merchant/index.html", 2, PopupRoute::DefaultBrowser},
        {"https://mms.pinduoduo.com@other.example/chat-merchant/index.html", 2, PopupRoute::DefaultBrowser},
        {"http://mms.pinduoduo.com/chat-merchant/index.html", 2, PopupRoute::DefaultBrowser},
        {"https://mms.pinduoduo.com:8443/home", 2, PopupRoute::DefaultBrowser},
        {"https://other.example/", 1, PopupRoute::DefaultBrowser},
        {"http://other.example/", 0, PopupRoute::DefaultBrowser},
        // Other schemes go nowhere.
        {"file:///etc/passwd", 2, PopupRoute::Nowhere},
        {"javascript:alert(1)", 2, PopupRoute::Nowhere},
        {"data:text/html,<b>x</b>", 2, PopupRoute::Nowhere},
        {"mailto:someone@mms.pinduoduo.com", 2, PopupRoute::Nowhere},
        {"about:blank", 2, PopupRoute::Nowhere},
        {"", 2, PopupRoute::Nowhere},
    };
    // Started by the user (a click or a key).
    for (const Case& c : cases)
        EXPECT_EQ(routePopup(c.target, kBase, c.views, true), c.route) << c.target << " " << c.views;
    // The same origin rule with an explicit port on loopback: port 4711 matches the base and gets
    // the chat view, while 4712 is another origin and goes to the default browser.
    EXPECT_EQ(routePopup("http://127.0.0.1:4711/chat-merchant/index.html", "http://127.0.0.1:4711", 2, true),
              PopupRoute::ChatView);
    EXPECT_EQ(routePopup("http://127.0.0.1:4712/chat-merchant/index.html", "http://127.0.0.1:4711", 2, true),
              PopupRoute::DefaultBrowser);
    // Opened by a script on its own: the platform's keep their view, the default browser is
    // never started.
    for (const Case& c : cases) {
        // Pop-ups opened by a script reuse the table. Only rows that expect DefaultBrowser become
        // Nowhere, so the platform's rows keep their view either way.
        const PopupRoute route = c.route == PopupRoute::DefaultBrowser ? PopupRoute::Nowhere : c.route;
        EXPECT_EQ(routePopup(c.target, kBase, c.views, false), route) << c.target << " " << c.views;
    }
}

// chatViewTakesPopup decides from the chat view's current address whether a pop-up loads over it.
// A person's pop-up always loads. A script's pop-up is refused while the view shows a chat page
// (chat-merchant or chat-windows) and loads over anything else, an empty address included.
TEST(PopupRoute, APagesOwnPopUpNeverLoadsTheChatPageOverItself)
{
    // The test relies on webOriginOf parsing kBase, since the optional is dereferenced without a
    // check.
    const WebOrigin platform = *webOriginOf(kBase);
    struct Case {
        bool personStarted;
        const char* chatView;
        bool loads;
    };
    const Case cases[] = {
        {true, "https://mms.pinduoduo.com/chat-merchant/index.html?r=0.1", true},
        {false, "https://mms.pinduoduo.com/chat-merchant/index.html?r=0.1", false},
        {false, "https://mms.pinduoduo.com/chat-windows/index.html", false},
        // Away from the chat page (the local error page, another page), it loads.
        {false, "file:///opt/k/data/error.html", true},
        {false, "https://mms.pinduoduo.com/home", true},
        {false, "https://other.example/chat-merchant/index.html", true},
        {false, "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chatViewTakesPopup(c.personStarted, c.chatView, platform), c.loads) << c.personStarted << " " << c.chatView;
}

// ViewInputLog answers from the latest input only. A program input after a person's click cancels
// it, and a person's click after a program input restores it. The window is inclusive: a question
// 5000 ms after the click counts, one at 5001 ms does not. An empty log answers false.
TEST(ViewInputLog, OnlyAPersonsLastInputStartsSomething)
{
    using Clock = ViewInputLog::Clock;
    // A fixed time point, so the real clock plays no part. at(ms) gives offsets from it.
    const Clock::time_point t0{std::chrono::seconds(1000)};
    const auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
    struct Input {
        bool byPerson;
        int ms;
    };
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        int askedMs;
        bool started;
    };
    const Case cases[] = {
        {"no input yet", {}, 0, false},
        {"a person's click just before", {{true, 0}}, 300, true},
        {"a person's click at the window's end", {{true, 0}}, 5000, true},
        {"a person's click too long before", {{true, 0}}, 5001, false},
        {"the program's click", {{false, 0}}, 300, false},
        {"the program's click after the person's", {{true, 0}, {false, 100}}, 300, false},
        {"the person's click after the program's", {{false, 0}, {true, 100}}, 300, true},
    };
    for (const Case& c : cases) {
        // A fresh log per case, so no input carries over from an earlier row.
        ViewInputLog log;
        for (const Input& input : c.inputs)
            log.record(input.byPerson, at(input.ms));
        EXPECT_EQ(log.personStartedIt(at(c.askedMs)), c.started) << c.name;
    }
}

// One pace object serves all rows, so each row depends on the rows before it. The person's
// download at 100 opens the folder and starts a pause. The downloads at 200 and 5099 fall within
// it (4999 ms later). The one at 5100 is 5000 ms after 100 and opens again; the folder then stays
// shut until 10100. A page's own download never opens the folder and never starts a pause: the row
// at 0 does not block 100, and the page's row at 5100 does not block the person's at 5100.
TEST(DownloadFolderPace, OpensForThePersonsDownloadsOncePerPause)
{
    using Clock = DownloadFolderPace::Clock;
    const Clock::time_point t0{std::chrono::seconds(1000)};
    const auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
    DownloadFolderPace pace;
    const struct {
        bool personStarted;
        int ms;
        bool opens;
    } downloads[] = {
        {false, 0, false},     // a page's own download
        {true, 100, true},     // the merchant's
        {true, 200, false},    // another one just after
        {true, 5099, false},   // still within the pause
        {false, 5100, false},  // a page's own, after the pause
        {true, 5100, true},    // the merchant's, after the pause
        {true, 9000, false},
        {true, 10100, true},
    };
    for (const auto& d : downloads)
        EXPECT_EQ(pace.opensFor(d.personStarted, at(d.ms)), d.opens) << d.ms;
}

// loadEndScripts gives nothing unless the load succeeded on a chat page, whose path is compared
// with its letter case. When it does, it gives exactly two scripts, overlay removal first and
// keyboard watch second.
TEST(LoadEndScripts, ChatPagesGetBothScriptsInOrder)
{
    struct Case {
        const char* address;
        bool succeeded;
        bool scripts;
    };
    const Case cases[] = {
        {"https://mms.pinduoduo.com/chat-merchant/index.html?r=0.1", true, true},
        {"https://mms.pinduoduo.com/chat-windows/index.html", true, true},
        {"https://mms.pinduoduo.com/chat-merchant/index.html?r=0.1", false, false},
        {"https://mms.pinduoduo.com/home", true, false},
        {"https://mms.pinduoduo.com/Chat-Merchant/index.html", true, false},
    };
    for (const Case& c : cases) {
        const auto scripts = loadEndScripts(c.address, c.succeeded);
        if (!c.scripts) {
            EXPECT_TRUE(scripts.empty()) << c.address;
            continue;
        }
        ASSERT_EQ(scripts.size(), 2u) << c.address;
        // The order is checked by a marker text in each script. The second holds the alert text in
        // GBK, as the page receives it.
        EXPECT_NE(findText(scripts[0], "fullscreen-dialog-manager"), -1);
        EXPECT_NE(findText(scripts[1], gbk("alert('/korvane/键盘无操作');")), -1);
    }
}

// Pins the shape of the embedded scripts: the count of CR LF separated lines, the first and last
// line exactly, and no bare LF inside any line.
TEST(LoadEndScripts, ScriptTextsAreKeptExactly)
{
    // Both scripts are lines joined by CR LF, with no line end after the last line.
    struct Case {
        const char* path;
        size_t lines;
        const char* firstLine;
        const char* lastLine;
    };
    const Case cases[] = {
        {"scripts/overlay_removal.js", 19, "\t\tfunction getByClass(oParent, sClass){", "    }"},
        {"scripts/keyboard_watch.js", 12, "let timeoutId;", "//document.addEventListener('keyup', keyPress);"},
    };
    for (const Case& c : cases) {
        const std::string text(embeddedResource(c.path));
        std::vector<std::string> lines;
        size_t start = 0;
        // Each CR LF ends one line, and whatever follows the last one becomes the final line. A
        // text ending in CR LF would therefore give an empty last line and fail the lastLine
        // comparison.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        lines.push_back(text.substr(start));
        ASSERT_EQ(lines.size(), c.lines) << c.path;
        EXPECT_EQ(lines.front(), c.firstLine);
        EXPECT_EQ(lines.back(), c.lastLine);
        for (const std::string& line : lines)
            EXPECT_EQ(line.find('\n'), std::string::npos) << c.path;
    }
    // Spot checks on inner lines keep their exact leading spaces and tabs, and a line of nothing
    // but spaces, which any reformatting of the resource would change.
    const std::string overlay(embeddedResource("scripts/overlay_removal.js"));
    EXPECT_NE(overlay.find("\r\n var oUl=document.getElementById('app');\r\n"), std::string::npos);
    EXPECT_NE(overlay.find("\r\n\t\taBox[i].parentNode.removeChild(aBox[i]);\r\n        \r\n"), std::string::npos);
    const std::string keyboard(embeddedResource("scripts/keyboard_watch.js"));
    EXPECT_NE(keyboard.find("  }, 1000); // N秒钟后弹出\"键盘无操作\"对话框\r\n}\r\n\r\ndocument"), std::string::npos);
}

// handleKeyboardAlert runs on GBK text with the press counter starting at 7. The idle marker sets
// the flag and counts nothing. The key marker clears the flag and adds one. With both markers in
// one text, the later one decides. A marker after other text still counts. An unknown word after
// the prefix gives Other and leaves the flag as it was. An upper-case prefix or unmarked text is
// NotMarked and changes nothing.
TEST(KeyboardAlert, MarkerSetsAndClearsTheIdleFlagAndCountsKeyPresses)
{
    using enum KeyboardReport;
    struct Case {
        const char* text;  // UTF-8, converted to GBK
        bool idleBefore;
        KeyboardReport report;  // anything but NotMarked is consumed
        bool idleAfter;
        std::uint64_t presses;  // counted from 7
    };
    const Case cases[] = {
        {"/korvane/键盘无操作", false, Idle, true, 7},
        {"/korvane/键盘无操作", true, Idle, true, 7},
        {"/korvane/键盘有操作", true, MerchantKey, false, 8},
        {"/korvane/键盘有操作", false, MerchantKey, false, 8},
        {"/korvane/键盘有操作/korvane/键盘无操作", false, Idle, true, 7},
        {"/korvane/键盘无操作/korvane/键盘有操作", true, MerchantKey, false, 8},
        {"/korvane/别的", true, Other, true, 7},
        {"/korvane/", false, Other, false, 7},
        {"前缀/korvane/键盘无操作", false, Idle, true, 7},
        {"键盘无操作", false, NotMarked, false, 7},
        {"/KORVANE/键盘无操作", false, NotMarked, false, 7},
        {"键盘有操作", true, NotMarked, true, 7},
        {"/KORVANE/键盘有操作", true, NotMarked, true, 7},
        {"", true, NotMarked, true, 7},
    };
    for (const Case& c : cases) {
        // Fresh atomics per row. ownKeys of 0 means no program keys are pending, so every key
        // report counts as the merchant's.
        std::atomic<bool> idle{c.idleBefore};
        std::atomic<std::uint64_t> presses{7};
        unsigned ownKeys = 0;
        EXPECT_EQ(handleKeyboardAlert(gbk(c.text), idle, presses, ownKeys), c.report) << c.text;
        EXPECT_EQ(idle.load(), c.idleAfter) << c.text;
        EXPECT_EQ(presses.load(), c.presses) << c.text;
    }
}

TEST(KeyboardAlert, TheProgramsOwnKeysNeverShutTheGate)
{
    // The page reports every key alike; the keys the program pressed itself were announced
    // before they went, and their reports are taken off in order. A page load that cancels the
    // page's idle report leaves the gate as the merchant's keys left it.
    const std::string typing = gbk("/korvane/键盘有操作");
    const std::string idleReport = gbk("/korvane/键盘无操作");
    std::atomic<bool> idle{true};
    std::atomic<std::uint64_t> presses{0};
    unsigned ownKeys = 1;  // the program's Enter
    // With one key of the program's pending, the key report is taken off that count: OwnKey is
    // returned, the flag and press count stay, and the pending count drops to 0.
    EXPECT_EQ(handleKeyboardAlert(typing, idle, presses, ownKeys), KeyboardReport::OwnKey);
    EXPECT_TRUE(idle.load());
    EXPECT_EQ(presses.load(), 0u);
    EXPECT_EQ(ownKeys, 0u);
    // The next key is the merchant's.
    EXPECT_EQ(handleKeyboardAlert(typing, idle, presses, ownKeys), KeyboardReport::MerchantKey);
    EXPECT_FALSE(idle.load());
    EXPECT_EQ(presses.load(), 1u);

    // An own key whose report never came (the page went before it ran its listener) is
    // forgotten at the idle report that follows the merchant's last key.
    ownKeys = 1;
    // The idle report clears every pending own key, so the following key report is counted as the
    // merchant's instead of being taken for a lost own key.
    EXPECT_EQ(handleKeyboardAlert(idleReport, idle, presses, ownKeys), KeyboardReport::Idle);
    EXPECT_TRUE(idle.load());
    EXPECT_EQ(ownKeys, 0u);
    EXPECT_EQ(handleKeyboardAlert(typing, idle, presses, ownKeys), KeyboardReport::MerchantKey);
    EXPECT_FALSE(idle.load());
    EXPECT_EQ(presses.load(), 2u);
}

// isKeyboardWatchReport takes a report only when it came from the chat view, the view's page is on
// the platform's origin, and the reporting frame's origin equals that origin. A trailing slash on
// the frame origin still matches. Another port or scheme, the text "null" and an empty origin do
// not.
TEST(KeyboardAlert, OnlyTheChatViewsPlatformPageInItsOwnFrameReports)
{
    const WebOrigin platform = *webOriginOf("http://127.0.0.1:4711");
    const std::string chatPage = "http://127.0.0.1:4711/chat-merchant/index.html?r=0.1";
    struct Case {
        bool fromChatView;
        std::string page;
        const char* frameOrigin;
        bool reports;
    };
    const Case cases[] = {
        {true, chatPage, "http://127.0.0.1:4711", true},
        {true, chatPage, "http://127.0.0.1:4711/", true},
        // A frame of another site inside the chat page.
        {true, chatPage, "http://127.0.0.1:4712", false},
        {true, chatPage, "https://127.0.0.1:4711", false},
        {true, chatPage, "null", false},
        {true, chatPage, "", false},
        // The back office, and a chat view that left the platform.
        {false, chatPage, "http://127.0.0.1:4711", false},
        {true, "http://127.0.0.1:4712/chat-merchant/index.html", "http://127.0.0.1:4711", false},
        {true, "file:///tmp/data/error.html", "http://127.0.0.1:4711", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isKeyboardWatchReport(c.fromChatView, c.page, c.frameOrigin, platform), c.reports)
            << c.fromChatView << " " << c.page << " " << c.frameOrigin;
    // isMarkedAlert finds the prefix anywhere in the text, but only in lower case.
    EXPECT_TRUE(isMarkedAlert(gbk("前缀/korvane/键盘无操作")));
    EXPECT_FALSE(isMarkedAlert(gbk("/KORVANE/键盘无操作")));
}

// safeDownloadName keeps only the last component, with both slash and backslash as separators, and
// drops control characters such as newline and tab. It falls back to "download" when nothing
// usable is left, for "." and ".." too. Dots that only begin a longer name are kept.
TEST(DownloadName, StaysInsideTheDownloadFolder)
{
    struct Case {
        const char* suggested;
        const char* name;
    };
    const Case cases[] = {
        {"report.csv", "report.csv"},
        {"报表 2024.xlsx", "报表 2024.xlsx"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\autorun.bat", "autorun.bat"},
        {"/abs/path/file.txt", "file.txt"},
        {"dir/", "download"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"a\nb\tc.txt", "abc.txt"},
        {"..hidden", "..hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeDownloadName(c.suggested), c.name) << c.suggested;
    // The download folder is "Download" directly under the program folder passed in.
    EXPECT_EQ(downloadFolder("/opt/k"), std::filesystem::path("/opt/k/Download"));
}

class ErrorPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name joins the run's random seed and the current test name, so runs with
        // other seeds and the other tests of this fixture get their own folders. The remove_all
        // before creating clears what an interrupted earlier run with the same seed left behind.
        m_dir = std::filesystem::temp_directory_path()
                / ("korvane-error-page-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                   + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file in binary mode, so CR LF pairs and NUL bytes come back unchanged
        // for byte-for-byte comparison.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path m_dir;
};

// The explicit length of 32 keeps the NUL in the middle, which a constructor from a C string would
// stop at. The page therefore tests that writing is byte exact.
const std::string kPage("<html><title>\xE7\xBD\x91</title>\0</html>", 32);

// errorPagePath is data/error.html under the folder given. After ensureErrorPage returns, no file
// with a ".partial" suffix is left next to the page.
TEST_F(ErrorPageTest, WrittenWhenMissingByteForByte)
{
    const auto path = errorPagePath(m_dir);
    EXPECT_EQ(path, m_dir / "data" / "error.html");
    ASSERT_TRUE(ensureErrorPage(m_dir, kPage));
    EXPECT_EQ(read(path), kPage);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".partial"));
}

// An existing page is kept as it is, and keeping it still counts as success.
TEST_F(ErrorPageTest, AnExistingFileIsNeverOverwritten)
{
    std::filesystem::create_directories(m_dir / "data");
    std::ofstream(errorPagePath(m_dir)) << "mine";
    EXPECT_TRUE(ensureErrorPage(m_dir, kPage));
    EXPECT_EQ(read(errorPagePath(m_dir)), "mine");
}

// A plain file named "data" stops the folder from being created, and ensureErrorPage returns false
// instead of writing anywhere.
TEST_F(ErrorPageTest, AFolderInTheWayIsReportedNotWritten)
{
    // "data" is a file: nothing can be written below it.
    std::ofstream(m_dir / "data") << "x";
    EXPECT_FALSE(ensureErrorPage(m_dir, kPage));
}

// reserveDownloadFile creates an empty regular file under a free name and returns its path. A
// taken name gets " (n)" before its last extension, with n the first free number from 1. Here the
// name and its "(1)" exist, so the first request gets (2), and the next gets (3) because (2) was
// just reserved. A folder takes the name like a file. For "archive.tar.gz" only ".gz" counts as
// the extension. A name that starts with its only dot has no extension, so the number goes at its
// end. A missing folder gives no path. The existing files keep their contents.
TEST_F(ErrorPageTest, DownloadsTakeAFreeNumberedNameAndLeaveExistingFilesAlone)
{
    // Runs in the fixture's fresh folder, which stands for the download folder.
    std::ofstream(m_dir / u8path("报表.csv")) << "old report";
    std::ofstream(m_dir / u8path("报表 (1).csv")) << "older report";
    std::filesystem::create_directories(m_dir / "notes");
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"报表.csv", "报表 (2).csv"},
        {"报表.csv", "报表 (3).csv"},
        {"新报表.csv", "新报表.csv"},
        {"新报表.csv", "新报表 (1).csv"},
        {"notes", "notes (1)"},  // a folder of that name counts as taken
        {"archive.tar.gz", "archive.tar.gz"},
        {"archive.tar.gz", "archive.tar (1).gz"},
        {".profile", ".profile"},
        {".profile", ".profile (1)"},
    };
    for (const Case& c : cases) {
        const std::optional<std::filesystem::path> file = reserveDownloadFile(m_dir, c.name);
        ASSERT_TRUE(file.has_value()) << c.name;
        EXPECT_EQ(*file, m_dir / u8path(c.file)) << c.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(*file));
        EXPECT_EQ(std::filesystem::file_size(*file), 0u);
    }
    EXPECT_EQ(read(m_dir / u8path("报表.csv")), "old report");
    EXPECT_EQ(read(m_dir / u8path("报表 (1).csv")), "older report");
    EXPECT_FALSE(reserveDownloadFile(m_dir / "missing", "x.csv").has_value());
}

// Names longer than kMaxFileNameBytes are shortened by cutting the stem so that stem, number and
// extension fit. With most = kMaxFileNameBytes, the 300-byte x name becomes most - 4 x's plus
// ".csv", and its second copy loses 4 more bytes for " (1)". The three-byte characters are cut to
// (most - 5) / 3 * 3 bytes, a whole number of characters. A name of exactly most bytes fits as it
// is. The most + 1 byte "z" name loses one z. When the extension alone is too long, the whole name
// is cut at its end.
TEST_F(ErrorPageTest, DownloadsWithNamesTooLongForAFileAreSavedUnderAShorterOne)
{
    // 296 x's plus ".csv" make 300 bytes. bao100 is also 300 bytes: 100 characters of 3 bytes
    // each.
    const std::string x296(296, 'x');
    const std::string bao100 = [] {
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += "报";  // three bytes in UTF-8
        return text;
    }();
    struct Case {
        std::string name;
        std::string file;
    };
    const size_t most = kMaxFileNameBytes;
    const Case cases[] = {
        {x296 + ".csv", std::string(most - 4, 'x') + ".csv"},
        {x296 + ".csv", std::string(most - 8, 'x') + " (1).csv"},
        // A character is never split.
        {bao100 + ".xlsx", bao100.substr(0, (most - 5) / 3 * 3) + ".xlsx"},
        {std::string(most, 'y'), std::string(most, 'y')},
        {std::string(most, 'y'), std::string(most - 4, 'y') + " (1)"},
        {std::string(most - 1, 'z') + ".c", std::string(most - 2, 'z') + ".c"},
        // An extension that leaves no room for its name: the name is cut at its end.
        {"a." + std::string(300, 'e'), "a." + std::string(most - 2, 'e')},
    };
    for (const Case& c : cases) {
        const std::optional<std::filesystem::path> file = reserveDownloadFile(m_dir, c.name);
        ASSERT_TRUE(file.has_value()) << c.name.size();
        EXPECT_EQ(file->filename().string(), c.file) << c.name.size();
        EXPECT_LE(file->filename().string().size(), kMaxFileNameBytes);
        EXPECT_TRUE(std::filesystem::is_regular_file(*file));
    }
}

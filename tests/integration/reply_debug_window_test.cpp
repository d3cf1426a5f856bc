// The auto-reply debugging window as the user meets it: its units, one window at most, the
// trials with their bubbles read back from the page, the empty-input message, Enter, and the
// layout after a resize. The program is not started: the window needs only the per-account
// settings, the floating bar's rule connection and the page written beside the program.
// With KORVANE_SCREENSHOT=<file> under xvfb-run, the window is also saved there with bubbles.
#include "app_harness.h"

#include "autoreply/emoji_codes.h"
#include "autoreply/gui/reply_debug_window.h"
#include "autoreply/reply_choice.h"
#include "browser/gui/qt_browser_bridge.h"
#include "common/crypto.h"
#include "common/random.h"
#include "common/text.h"
#include "core/builtin_resources.h"
#include "core/rule_database.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "platform/gui/window_shadow.h"
#include "support/test_texts.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

using namespace korvane;
using namespace korvane::testing;

namespace {

// One bubble as the page shows it: the class of its text element and the text.
struct ShownBubble {
    std::string kind;  // info-left, info-right or system-info
    QString text;
    bool operator==(const ShownBubble&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownBubble& bubble)
{
    return out << bubble.kind << ": " << bubble.text.toStdString();
}

const QString kSwitchesOff = QStringLiteral("关键词回复或随机回复功能尚未开启!");
const QString kNothingFound = QStringLiteral("很遗憾,未匹配到任何内容!");

std::string resourceBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

class ReplyDebugWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_harness = new AppHarness;
        AppState& state = s_harness->state();
        // The support files start-up writes beside the program, the page among them.
        for (const std::string_view file : builtinSupportFiles()) {
            const auto target = s_harness->home() / std::filesystem::path(std::string(file));
            std::filesystem::create_directories(target.parent_path());
            std::ofstream(target, std::ios::binary) << resourceBytes(supportFileResourcePath(file));
        }
        // The per-account folder and the floating bar's connection.
        const auto account = s_harness->home() / "data" / "店主小李";
        std::filesystem::create_directories(account);
        state.accountDir.set(account);
        state.shopName.set(gbk("小李的杂货铺"));
        ASSERT_TRUE(RuleStore::writeTemplate(account / "autoreply.db"));
        s_rules = new RuleDatabase;
        ASSERT_TRUE(s_rules->open(account / "autoreply.db"));
    }
    static void TearDownTestSuite()
    {
        delete s_harness;
        delete s_rules;
        s_harness = nullptr;
        s_rules = nullptr;
    }

    void SetUp() override
    {
        app().openReplyDebugWindow(*s_rules);
        ASSERT_NE(debug(), nullptr);
        frame()->showNormal();
        ASSERT_TRUE(waitFor([&] { return debug()->isPageLoaded(); }));
        setSwitches(false, false, true, "");
    }

    static KorvaneApp& app() { return s_harness->app(); }
    static ReplyDebugWindow* debug() { return app().replyDebugWindow(); }
    static SkinnedWindow* frame() { return debug()->window(); }
    template<typename T>
    static T* unit(const char* name)
    {
        return findUnit<T>(frame(), QString::fromUtf8(name));
    }
    static QLineEdit* input() { return unit<QLineEdit>("编辑框EX_输入框"); }
    static QPushButton* sendButton() { return unit<QPushButton>("按钮EX_发送"); }
    static std::filesystem::path accountDir() { return s_harness->state().accountDir.get(); }

    static void setSwitches(bool keywords, bool random, bool randomText, const std::string& disabledEmoji)
    {
        const SettingsStore settings(s_harness->state());
        ASSERT_TRUE(settings.write(Setting::KeywordsReply, keywords));
        ASSERT_TRUE(settings.write(Setting::RandomReply, random));
        ASSERT_TRUE(settings.write(Setting::RandomReplyText, randomText));
        ASSERT_TRUE(settings.write(Setting::RandomReplyExpression, disabledEmoji));
    }
    // Saves the rules as the settings window does (keyword rules: match code, keyword, reply).
    static void saveRules(const std::vector<std::array<const char*, 3>>& keywordRules,
                          const std::vector<const char*>& randomReplies)
    {
        std::vector<KeywordRule> rules;
        for (const auto& [matchType, keyword, reply] : keywordRules)
            rules.push_back({0, "1", matchType, gbk(keyword), gbk(reply)});
        std::vector<RandomReply> replies;
        for (const char* reply : randomReplies)
            replies.push_back({0, "1", gbk(reply)});
        RuleStore writer;
        ASSERT_TRUE(writer.open(accountDir() / "autoreply.db"));
        ASSERT_TRUE(writer.replaceAllRules(rules, replies));
    }

    // Runs a script in the debugging view and waits for its result.
    static QVariant runScript(const QString& script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        debug()->view()->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        waitFor([&] { return result->has_value(); }, 10000);
        return result->value_or(QVariant());
    }
    // Every bubble of the page, the first system line included, read from the DOM.
    static std::vector<ShownBubble> bubbles()
    {
        const QString json = runScript(QStringLiteral(
            "JSON.stringify(Array.from(document.getElementById('insert').children).map(function (box) {"
            "  var info = box.querySelector('.info-left, .info-right, .system-info');"
            "  return info ? [info.className, info.textContent] : [box.outerHTML, ''];"
            "}))")).toString();
        std::vector<ShownBubble> shown;
        for (const QJsonValue& item : QJsonDocument::fromJson(json.toUtf8()).array())
            shown.push_back({item.toArray().at(0).toString().toStdString(), item.toArray().at(1).toString()});
        return shown;
    }
    // Types the message, clicks 发送 and gives the bubbles the trial added (waiting for count).
    static std::vector<ShownBubble> trial(const QString& message, size_t count = 2)
    {
        const size_t before = bubbles().size();
        input()->setText(message);
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        EXPECT_TRUE(input()->text().isEmpty());
        std::vector<ShownBubble> all;
        EXPECT_TRUE(waitFor([&] {
            all = bubbles();
            return all.size() >= before + count;
        }));
        const auto first = static_cast<std::ptrdiff_t>(std::min(before, all.size()));
        return std::vector<ShownBubble>(all.begin() + first, all.end());
    }

    static AppHarness* s_harness;
    static RuleDatabase* s_rules;
};

AppHarness* ReplyDebugWindowTest::s_harness = nullptr;
RuleDatabase* ReplyDebugWindowTest::s_rules = nullptr;

TEST_F(ReplyDebugWindowTest, UnitsStandWhereTheDescriptionPutsThem)
{
    EXPECT_EQ(frame()->objectName(), QStringLiteral("窗口EX_自动回复调试"));
    EXPECT_EQ(frame()->size(), QSize(490, 600));
    EXPECT_EQ(frame()->parentWidget(), nullptr);
    EXPECT_TRUE(frame()->isWindow());
    EXPECT_FALSE(frame()->isModal());
    EXPECT_NE(windowShadowOf(frame()), nullptr);

    struct Case {
        const char* name;
        QRect geometry;
    };
    const Case cases[] = {
        {"CEF视图_浏览器", {0, 99, 490, 432}},
        {"标签EX_店铺名称", {81, 48, 328, 40}},
        {"编辑框EX_输入框", {16, 542, 354, 49}},
        {"按钮EX_发送", {384, 542, 90, 49}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit<QWidget>(c.name)->geometry(), c.geometry) << c.name;
    EXPECT_EQ(sendButton()->text(), QStringLiteral("发送"));
    // The shop name known at opening.
    EXPECT_EQ(unit<QLabel>("标签EX_店铺名称")->text(), QStringLiteral("小李的杂货铺"));

    // The page beside the program, in a profile of the window's own that keeps nothing on disk.
    QWebEngineView* view = unit<QWebEngineView>("CEF视图_浏览器");
    EXPECT_EQ(view, debug()->view());
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(QString::fromStdString(
                               (s_harness->home() / "data" / "test.html").string())));
    EXPECT_TRUE(view->page()->profile()->isOffTheRecord());
    EXPECT_NE(view->page()->profile(), app().bridge().profile());
    EXPECT_EQ(runScript(QStringLiteral("document.title")).toString(), QStringLiteral("自动回复调试工具"));
}

TEST_F(ReplyDebugWindowTest, TrialsShowTheBuyerAndTheReplyTheRulesGive)
{
    const QString tricky = QStringLiteral(R"(He said "hi" \ €\ it's <b>bold</b> </script> &amp;)");
    saveRules({{"1", "发货", "今天发货"}, {"2", "换行", "第一行€\r\n第二行 \"引号\" €\\ <i>斜</i>"}}, {"亲，在的"});
    struct Case {
        const char* name;
        bool keywords;
        bool random;
        QString message;
        std::vector<ShownBubble> expected;
    };
    const Case cases[] = {
        {"keyword rule", true, true, QStringLiteral("什么时候发货"),
         {{"info-right", QStringLiteral("什么时候发货")}, {"info-left", QStringLiteral("[关键词回复]今天发货")}}},
        {"random reply", true, true, QStringLiteral("你好"),
         {{"info-right", QStringLiteral("你好")}, {"info-left", QStringLiteral("[随机回复]亲，在的")}}},
        {"both switches off", false, false, QStringLiteral("发货"),
         {{"info-right", QStringLiteral("发货")}, {"system-info", kSwitchesOff}}},
        {"nothing found", true, false, QStringLiteral("你好"),
         {{"info-right", QStringLiteral("你好")}, {"system-info", kNothingFound}}},
        {"quotes, backslashes, line breaks and tags stay text", true, false, tricky,
         {{"info-right", tricky}, {"system-info", kNothingFound}}},
        {"a reply with a line break", true, false, QStringLiteral("换行"),
         {{"info-right", QStringLiteral("换行")},
          {"info-left", QStringLiteral("[关键词回复]第一行€\r\n第二行 \"引号\" €\\ <i>斜</i>")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSwitches(c.keywords, c.random, true, "");
        EXPECT_EQ(trial(c.message), c.expected);
    }
    // No text became markup, and the page still works.
    const QString markup = QStringLiteral("document.querySelectorAll('#insert b, #insert i, #insert script')");
    EXPECT_EQ(runScript(markup + QStringLiteral(".length")).toInt(), 0);
    // A miss writes no miss log here.
    EXPECT_FALSE(std::filesystem::exists(accountDir() / "keyworderrorlog.txt"));
}

TEST_F(ReplyDebugWindowTest, RandomEmojiShowsThePictureOfTheDrawnCode)
{
    const auto shownPicture = [] {
        const QString script = QStringLiteral(
            "(function () { var img = document.querySelector('#insert .item-box:last-child img');"
            "  return img ? [img.getAttribute('width'), img.getAttribute('height'),"
            "                img.getAttribute('src')].join(' ') : ''; })()");
        return runScript(script).toString().toStdString();
    };
    const auto expectedPicture = [](int number) {
        return "24 24 data:image/png;base64," + base64Encode(resourceBytes(emojiPicturePath(number)));
    };

    // The code drawn is the one the same random draw gives the reply choice.
    setSwitches(false, true, false, "");
    const SettingsStore settings(s_harness->state());
    korvane::fakes::FakeRandomSource sameDraws(2024);
    const int drawn = emojiIndex(pickRandomEmoji(settings, sameDraws));
    ASSERT_GT(drawn, 0);
    s_harness->random().seed(2024);
    std::vector<ShownBubble> shown = trial(QStringLiteral("来个表情"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (ShownBubble{"info-left", QStringLiteral("[随机回复]")}));
    EXPECT_EQ(shownPicture(), expectedPicture(drawn));

    // With all but one disabled, always that one.
    setSwitches(false, true, false, allEmojiBut(23));
    shown = trial(QStringLiteral("再来一个"));
    EXPECT_EQ(shown.back(), (ShownBubble{"info-left", QStringLiteral("[随机回复]")}));
    EXPECT_EQ(shownPicture(), expectedPicture(23));

    // A buyer's code stays text.
    setSwitches(false, false, true, "");
    shown = trial(QStringLiteral("[微笑]"));
    EXPECT_EQ(shown.front(), (ShownBubble{"info-right", QStringLiteral("[微笑]")}));

    // With KORVANE_SCREENSHOT set (under xvfb-run), the window with its bubbles is saved there.
    if (const QString file = qEnvironmentVariable("KORVANE_SCREENSHOT"); !file.isEmpty()) {
        frame()->raise();
        QTest::qWait(500);  // the page paints its last bubbles; nothing to wait on for that
        EXPECT_TRUE(frame()->grab().save(file));
    }
}

TEST_F(ReplyDebugWindowTest, EmptyInputAsksForAMessageAndShowsNoBubble)
{
    const size_t before = bubbles().size();
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        input()->setFocus();
        QTest::keyClick(input(), Qt::Key_Return);
        EXPECT_EQ(answerer.captions(), (QStringList{QStringLiteral("信息："), QStringLiteral("信息：")}));
        EXPECT_EQ(answerer.texts(), (QStringList{QStringLiteral("请输入消息内容"), QStringLiteral("请输入消息内容")}));
    }
    // The next trial's bubbles come straight after what was there.
    const std::vector<ShownBubble> shown = trial(QStringLiteral("在吗"));
    EXPECT_EQ(bubbles().size(), before + 2);
    EXPECT_EQ(shown.front(), (ShownBubble{"info-right", QStringLiteral("在吗")}));
}

TEST_F(ReplyDebugWindowTest, EnterInTheInputBoxSendsLikeTheButton)
{
    const size_t before = bubbles().size();
    input()->setFocus();
    QTest::keyClicks(input(), QStringLiteral("hello \"x\""));
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_TRUE(input()->text().isEmpty());
    std::vector<ShownBubble> all;
    ASSERT_TRUE(waitFor([&] {
        all = bubbles();
        return all.size() >= before + 2;
    }));
    EXPECT_EQ(all[before], (ShownBubble{"info-right", QStringLiteral("hello \"x\"")}));
    EXPECT_EQ(all[before + 1], (ShownBubble{"system-info", kSwitchesOff}));
}

TEST_F(ReplyDebugWindowTest, OpeningAgainBringsTheOpenWindowBack)
{
    ReplyDebugWindow* first = debug();
    frame()->showMinimized();
    ASSERT_TRUE(waitFor([&] { return frame()->isMinimized(); }));
    app().openReplyDebugWindow(*s_rules);
    EXPECT_EQ(debug(), first);
    EXPECT_TRUE(waitFor([&] { return !frame()->isMinimized() && frame()->isVisible(); }));
    app().openReplyDebugWindow(*s_rules);
    EXPECT_EQ(debug(), first);

    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += widget->objectName() == QStringLiteral("窗口EX_自动回复调试") ? 1 : 0;
    EXPECT_EQ(windows, 1);

    // Closed, it goes; the next opening is a new window with a fresh page.
    frame()->titleButton(2)->click();
    EXPECT_EQ(debug(), nullptr);
    EXPECT_TRUE(waitFor([&] {
        int left = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            left += widget->objectName() == QStringLiteral("窗口EX_自动回复调试") ? 1 : 0;
        return left == 0;
    }));
    app().openReplyDebugWindow(*s_rules);
    ASSERT_NE(debug(), nullptr);
    ASSERT_TRUE(waitFor([&] { return debug()->isPageLoaded(); }));
    EXPECT_EQ(bubbles().size(), 1u);  // only the page's own first line
}

TEST_F(ReplyDebugWindowTest, ResizingMovesTheInputRowAndStretchesTheView)
{
    frame()->resize(490, 700);
    EXPECT_EQ(input()->geometry(), QRect(16, 642, 354, 49));
    EXPECT_EQ(sendButton()->geometry(), QRect(384, 642, 90, 49));
    EXPECT_EQ(debug()->view()->geometry(), QRect(0, 99, 490, 532));
    EXPECT_EQ(unit<QLabel>("标签EX_店铺名称")->geometry(), QRect(81, 48, 328, 40));

    frame()->resize(490, 600);
    EXPECT_EQ(input()->geometry(), QRect(16, 542, 354, 49));
    EXPECT_EQ(debug()->view()->geometry(), QRect(0, 99, 490, 432));
}

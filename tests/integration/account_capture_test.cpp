// Whose page the chat view shows, through the whole program in-process: the account is learnt
// from the platform's own answers only, as the platform sent them, whatever requests of its own
// the page makes; and after the chat page loads again nothing is answered until that load has
// reported, in its own user-info answer, the account whose rules are open. The tests run in order
// on one program; the last one signs another account in.
#include "road_harness.h"

#include "app/gui/shop_session.h"
#include "browser/gui/browser_window.h"
#include "common/text.h"
#include "core/operation_log.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "support/test_files.h"
#include "ui/gui/floating_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <chrono>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

// The user info and the shop info asked for by the chat page's own script, decoded as the page
// chooses: through overrideMimeType, and through the native overrideMimeType of a frame, where
// the capture hook does not run. Again every two seconds, until window.stopOddRequests() (so
// that no answer of the page's own refresh stands in for them); window.oddRounds counts the
// rounds whose answers have all come.
const char* const kOddRequests = R"((function () {
var paths = ['/janus/api/new/userinfo', '/earth/api/mallInfo/commonMallInfo'];
var frame = document.createElement('iframe');
document.body.appendChild(frame);
var foreignOverride = frame.contentWindow.XMLHttpRequest.prototype.overrideMimeType;
var ownOverride = XMLHttpRequest.prototype.overrideMimeType;
function xhr(path, override, mime) {
    return new Promise(function (resolve) {
        var request = new XMLHttpRequest();
        request.open('POST', path);
        override.call(request, mime);
        request.onloadend = resolve;
        request.send('{}');
    });
}
function round() {
    var requests = [];
    paths.forEach(function (path) {
        requests.push(xhr(path, ownOverride, 'application/json; charset=windows-1252'));
        requests.push(xhr(path, ownOverride, 'text/plain; charset=gbk'));
        requests.push(xhr(path, foreignOverride, 'application/json; charset=windows-1252'));
    });
    Promise.all(requests).then(function () { window.oddRounds = (window.oddRounds || 0) + 1; });
}
var timer = setInterval(round, 2000);
round();
window.stopOddRequests = function () { clearInterval(timer); frame.remove(); };
return 1;
})())";

const QString kShopName = QStringLiteral("小李的杂货铺");
const QString kAccountName = QStringLiteral("店主小李");

class AccountCaptureTest : public korvane::testing::SharedRoadTest
{
protected:
    static QAbstractButton* badge() { return findUnit<QAbstractButton>(bar().window(), QStringLiteral("按钮EX_客服消息")); }
    static QLabel* shopLabel() { return findUnit<QLabel>(bar().window(), QStringLiteral("标签EX_主窗口_用户名")); }
    static QString browserCaption() { return h().app().browserWindow().window()->windowTitle(); }
    static std::string operationLog() { return ansiToUtf8(readFileBytes(h().app().operationLog().todayFile())); }

    // Waits until a chat-page check that began after this moment, on what the page showed then,
    // has ended: the page shows a today count of its own, a check shows it on the badge, then the
    // same with the next count (checks never overlap, so the first has ended when the second
    // begins).
    static bool aCheckHasEnded()
    {
        static int count = 50;
        for (int step = 0; step < 2; ++step) {
            h().sim().setTodayCount(++count);
            if (!waitFor([&] { return badge()->text() == QString::number(count); }, 20000))
                return false;
        }
        return true;
    }
    static bool newBuyerWrites(const std::string& id, const std::string& text)
    {
        return h().sim().addBuyer(id, "买家" + id) && h().sim().buyerWrites(id, text);
    }
    // The chat page loads again while the platform holds its user-info answer back; the
    // merchant presses a key in the new page.
    static void reloadWithUserInfoHeldBack()
    {
        h().sim().setApiDelay(PlatformApi::UserInfo, 10min);
        ASSERT_TRUE(h().reloadChatPage());
        ASSERT_TRUE(pressKeyInChatView(h()));
    }
    static void releaseUserInfo() { h().sim().setApiDelay(PlatformApi::UserInfo, 0ms); }
};

} // namespace

TEST_F(AccountCaptureTest, TheAccountStaysLearntWhateverDecodingThePageChoosesForItsOwnRequests)
{
    ASSERT_TRUE(waitForShownBar(h(), kShopName));
    ASSERT_TRUE(addKeywordRule(h(), "1", QStringLiteral("发货"), QStringLiteral("亲，今天下午就发货哦")));
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启关键词回复"));
    ASSERT_TRUE(pressKeyInChatView(h()));
    ASSERT_TRUE(newBuyerWrites("20001", "什么时候发货"));
    ASSERT_TRUE(waitForReply(h().sim(), "20001").has_value());

    MessageBoxAnswerer ok(QMessageBox::Ok);
    h().runScript(h().chatView(), QString::fromUtf8(kOddRequests));
    ASSERT_TRUE(waitFor([&] { return h().runScript(h().chatView(), QStringLiteral("window.oddRounds >= 1")).toBool(); }));
    ASSERT_TRUE(aCheckHasEnded());
    ASSERT_TRUE(newBuyerWrites("20002", "发货了吗"));
    EXPECT_TRUE(waitForReply(h().sim(), "20002").has_value()) << operationLog();
    h().runScript(h().chatView(), QStringLiteral("window.stopOddRequests(); 1"));
    EXPECT_FALSE(h().state().accountChanged.load());
    EXPECT_TRUE(ok.texts().isEmpty()) << ok.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(h().state().accountName.get(), gbk("店主小李"));
    EXPECT_EQ(h().state().shopName.get(), gbk("小李的杂货铺"));
    EXPECT_EQ(shopLabel()->text(), kShopName);
}

TEST_F(AccountCaptureTest, AfterAReloadNothingIsAnsweredUntilTheLoadsOwnUserInfoHasCome)
{
    reloadWithUserInfoHeldBack();
    ASSERT_TRUE(newBuyerWrites("20003", "发货"));
    ASSERT_TRUE(aCheckHasEnded());
    EXPECT_FALSE(waitForReply(h().sim(), "20003", 0).has_value());

    // The same account: answered once the load has said so.
    releaseUserInfo();
    EXPECT_TRUE(waitForReply(h().sim(), "20003").has_value());
    EXPECT_TRUE(waitFor([&] { return operationLog().find("    [买家20003|发货|") != std::string::npos; }));
    EXPECT_FALSE(h().state().accountChanged.load());
}

// Last: another account's sign-in stops the replies for the rest of the program's run.
TEST_F(AccountCaptureTest, AnotherAccountsPageIsNeverTakenForTheFirstOnesWhileItsUserInfoIsOnItsWay)
{
    MessageBoxAnswerer ok(QMessageBox::Ok);
    const MerchantProfile second{"店主小王", "小王的百货店", {}, "010-7654321", 123456789, {}};
    h().sim().signIn(second);
    reloadWithUserInfoHeldBack();
    ASSERT_TRUE(newBuyerWrites("20004", "发货"));
    // The new load's shop info has come: the windows show the new shop, with no account yet.
    ASSERT_TRUE(waitFor([&] { return shopLabel()->text() == QStringLiteral("小王的百货店"); }, 20000));
    ASSERT_TRUE(aCheckHasEnded());
    EXPECT_FALSE(waitForReply(h().sim(), "20004", 0).has_value());
    EXPECT_EQ(browserCaption(), QStringLiteral("小王的百货店 - "));

    // Its user info names the other account: never answered with the first one's rules.
    releaseUserInfo();
    EXPECT_TRUE(waitFor([&] { return h().state().accountChanged.load(); }, 20000));
    ASSERT_TRUE(aCheckHasEnded());
    EXPECT_FALSE(waitForReply(h().sim(), "20004", 0).has_value());
    EXPECT_EQ(operationLog().find("[买家20004|"), std::string::npos) << operationLog();
    EXPECT_TRUE(waitFor([&] { return !ok.texts().isEmpty(); }, 12000));
    h().sim().setTodayCount(std::nullopt);
}

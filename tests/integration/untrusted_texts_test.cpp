// Texts from outside shown in the windows: the shop and account names the platform's responses
// carry, and a page's own alerts. Qt reads a label, tooltip or message box text as rich text when
// it looks like some, and rich text loads the images it names (<img src="/dev/zero"> reads until
// memory runs out); every such text must show exactly as it stands.
#include "road_harness.h"

#include "app/gui/shop_session.h"
#include "autoreply/gui/reply_debug_window.h"
#include "browser/gui/browser_window.h"
#include "platform/gui/feedback_label.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "support/shown_text.h"
#include "ui/gui/floating_bar.h"

#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Markup as a shop or account name, with an image that is not there (a test must not read
// /dev/zero).
const QString kShop = QStringLiteral("<b>小店</b><img src=\"/nonexistent/korvane-shop.png\">");
const QString kAccount = QStringLiteral("<i>店主</i> &amp; <img src=\"/nonexistent/korvane-account.png\">");

QString shownLabel(const QLabel* label)
{
    return shownText(label->text(), label->textFormat());
}

} // namespace

// The merchant with markup in the names is the account the program serves from the start (a
// second account signed in later would stop the replies and show a notice instead of its names).
class UntrustedTextsTest : public korvane::testing::SharedRoadTest
{
protected:
    static void SetUpTestSuite()
    {
        startProgram(MerchantProfile{kAccount.toStdString(), kShop.toStdString(), {}, "010-1", 42, {}});
    }
};

TEST_F(UntrustedTextsTest, ShopAndAccountNamesShowAsTheyStand)
{
    ASSERT_TRUE(waitForShownBar(h(), kShop));

    const auto* barName = findUnit<QLabel>(bar().window(), QStringLiteral("标签EX_主窗口_用户名"));
    EXPECT_EQ(shownLabel(barName), kShop);
    EXPECT_EQ(shownText(barName->toolTip()), kAccount);

    BrowserWindow& window = h().app().browserWindow();
    ASSERT_TRUE(waitFor([&] { return window.accountLabel()->text() == kShop; }));
    EXPECT_EQ(shownLabel(window.accountLabel()), kShop);
    EXPECT_EQ(shownText(window.accountLabel()->toolTip()), kAccount);
    EXPECT_EQ(window.window()->windowTitle(), kShop + QStringLiteral(" - ") + kAccount);

    h().app().openReplyDebugWindow(h().app().shopSession().barConnection());
    ReplyDebugWindow* debug = h().app().replyDebugWindow();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(shownLabel(findUnit<QLabel>(debug->window(), QStringLiteral("标签EX_店铺名称"))), kShop);
    debug->window()->close();
}

TEST_F(UntrustedTextsTest, PageAlertsShowAsTheyStand)
{
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    h().runScript(h().chatView(), QStringLiteral("alert('<b>库存</b><img src=\"/nonexistent/korvane-alert.png\">'); 1"));
    ASSERT_EQ(answerer.texts().size(), 1);
    EXPECT_TRUE(answerer.texts().first().contains(QStringLiteral("<b>库存</b><img src=\"/nonexistent/korvane-alert.png\">")))
        << answerer.texts().first().toStdString();
}

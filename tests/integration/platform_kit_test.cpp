// Our layers in place of the platform, with a real QApplication and no browser: the dispatcher
// that hands work to the user-interface thread, the window kit (loader, bringing a window to the
// front, one window of a kind), the path conversions and the drop shadow.
#include "app_harness.h"

#include "platform/gui/qt_shell.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/qt_ui_dispatcher.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/tab_button.h"
#include "platform/gui/window_kit.h"
#include "platform/gui/window_shadow.h"

#include <QAbstractButton>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace korvane;
using korvane::testing::runQueuedCalls;
using korvane::testing::waitFor;
using korvane::testing::waitForWindowActive;

TEST(QtShell, SaysWhenTheDesktopHasNoProgramForADocumentOrFolder)
{
    // The desktop's opener replaced by one that writes what it got and ends with the given code:
    // 3 is xdg-open's "no method available", 0 a program that took the target.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const std::filesystem::path folder = pathFromQt(bin.path());
    const std::filesystem::path document = folder / "用户使用手册.pdf";
    std::ofstream(document) << "%PDF-1.4";
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);

    struct Case {
        int openerCode;
        bool run;  // shellRun of the document, else shellOpen of the folder
        bool failure;
    };
    for (const Case c : {Case{3, true, true}, Case{3, false, true}, Case{0, true, false}}) {
        const std::filesystem::path opened = folder / "opened";
        std::filesystem::remove(opened);
        // What it got appears whole, through a rename.
        std::ofstream(folder / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".new'\nmv '"
                                           << opened.string() << ".new' '" << opened.string() << "'\nexit "
                                           << c.openerCode << "\n";
        std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
        QtShell shell;
        int failures = 0;
        if (c.run)
            shell.shellRun(document, [&] { ++failures; });
        else
            shell.shellOpen(folder, [&] { ++failures; });
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(opened); })) << c.openerCode;
        std::string target;
        std::getline(std::ifstream(opened), target);
        EXPECT_EQ(target, (c.run ? document : folder).string());
        if (c.failure) {
            EXPECT_TRUE(waitFor([&] { return failures == 1; })) << c.openerCode;
        } else {
            // The opener's end passes without a word.
            EXPECT_TRUE(waitFor([&] { return shell.openersRunning() == 0; })) << c.openerCode;
            EXPECT_EQ(failures, 0);
        }
    }
    qputenv("PATH", path);
}

TEST(QtUiDispatcher, WorkersRunTasksOnTheUserInterfaceThreadInOrder)
{
    QtUiDispatcher dispatcher;
    const std::thread::id ui = std::this_thread::get_id();
    EXPECT_EQ(dispatcher.call([] { return 3; }), 3);  // inline on the UI thread

    std::vector<int> order;
    std::thread::id ranOn;
    std::atomic<bool> done{false};
    int answer = 0;
    std::jthread worker([&] {
        dispatcher.post([&] { order.push_back(1); });
        dispatcher.post([&] { order.push_back(2); });
        answer = dispatcher.call([&] {
            ranOn = std::this_thread::get_id();
            order.push_back(3);
            return 42;
        });
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ranOn, ui);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(QtUiDispatcher, ClosingReleasesWaitingWorkersAndDropsTheirWork)
{
    auto dispatcher = std::make_unique<QtUiDispatcher>();
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    bool result = true;
    std::jthread worker([&] {
        result = dispatcher->runBlocking([&] { ran = true; });
        returned = true;
    });
    // The user-interface thread does not serve events here; it closes instead, as the program
    // does when it ends while a worker waits.
    while (!returned.load()) {
        dispatcher->close();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    EXPECT_FALSE(result);
    ASSERT_TRUE(runQueuedCalls());  // the queued call comes round and must not run
    EXPECT_FALSE(ran.load());
    dispatcher->post([&] { ran = true; });
    ASSERT_TRUE(runQueuedCalls());
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(dispatcher->runBlocking([&] { ran = true; }));
    EXPECT_FALSE(ran.load());
}

TEST(QtUiDispatcher, ATaskThatThrowsCountsAsNotRunAndTheNextOnesRun)
{
    QtUiDispatcher dispatcher;
    const auto fail = [] { throw std::runtime_error("no such unit"); };
    // Inline on the user-interface thread.
    EXPECT_FALSE(dispatcher.runBlocking(fail));
    EXPECT_EQ(dispatcher.call([]() -> int { throw std::logic_error("missing"); }, -1), -1);

    // From a worker: posted and waited-for tasks that throw neither reach the event loop nor
    // leave the worker waiting.
    std::vector<int> order;
    std::atomic<bool> done{false};
    bool blocking = true;
    int answer = 0;
    std::jthread worker([&] {
        dispatcher.post(fail);
        dispatcher.post([&] { order.push_back(1); });
        blocking = dispatcher.runBlocking(fail);
        answer = dispatcher.call([]() -> int { throw 7; }, -1);
        dispatcher.post([&] { order.push_back(2); });
        done = dispatcher.call([] { return true; });
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    worker.join();
    EXPECT_FALSE(blocking);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(WindowKit, LoadsKitUnitsByClassAndFindsThemByName)
{
    QTemporaryFile description;
    ASSERT_TRUE(description.open());
    description.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="SkinnedWindow" name="窗口EX_测试">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>72</height></rect></property>
  <property name="titleButtons"><string>minimize,close</string></property>
  <widget class="TabButton" name="超级按钮EX_测试">
   <property name="geometry"><rect><x>10</x><y>8</y><width>60</width><height>24</height></rect></property>
   <property name="text"><string>标签</string></property>
  </widget>
 </widget>
</ui>
)");
    description.close();
    std::unique_ptr<QWidget> loaded(loadWindow(description.fileName()));
    auto* frame = qobject_cast<SkinnedWindow*>(loaded.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->objectName(), QStringLiteral("窗口EX_测试"));
    auto* tab = findUnit<TabButton>(frame, QStringLiteral("超级按钮EX_测试"));
    EXPECT_EQ(tab->text(), QStringLiteral("标签"));
    EXPECT_EQ(tab->geometry(), QRect(10, 8, 60, 24));
    EXPECT_EQ(findUnit<TabButton>(frame, u"超级按钮EX_测试"), tab);
    EXPECT_THROW(findUnit<QWidget>(frame, QStringLiteral("按钮EX_没有")), MissingUnitError);
    EXPECT_THROW(findUnit<QWidget>(frame, u"按钮EX_没有"), MissingUnitError);
    EXPECT_THROW(findUnit<SkinnedWindow>(frame, QStringLiteral("超级按钮EX_测试")), MissingUnitError);
    EXPECT_THROW(loadWindow(QStringLiteral(":/ui/no_such_window.ui")), MissingUnitError);

    // Title-bar buttons are numbered from the left and report their number; minimise also acts.
    std::vector<int> clicked;
    QObject::connect(frame, &SkinnedWindow::titleButtonClicked, [&](int number) { clicked.push_back(number); });
    frame->show();
    ASSERT_NE(frame->titleButton(2), nullptr);
    EXPECT_EQ(frame->titleButton(3), nullptr);
    EXPECT_LT(frame->titleButton(1)->x(), frame->titleButton(2)->x());
    frame->titleButton(2)->click();
    EXPECT_TRUE(frame->isVisible());  // close only reports
    frame->titleButton(1)->click();
    EXPECT_TRUE(waitFor([&] { return frame->isMinimized(); }));
    EXPECT_EQ(clicked, (std::vector<int>{2, 1}));
}

TEST(WindowKit, BringToFrontRestoresAMinimisedWindowAndActivatesIt)
{
    QWidget first;
    QWidget second;
    first.setGeometry(100, 100, 200, 100);
    second.setGeometry(150, 150, 200, 100);
    first.show();
    second.show();
    second.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&second));

    bringToFront(&first);
    EXPECT_TRUE(waitForWindowActive(&first));
    first.showMinimized();
    ASSERT_TRUE(waitFor([&] { return first.isMinimized(); }));
    second.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&second));
    bringToFront(&first);
    EXPECT_TRUE(waitFor([&] { return !first.isMinimized() && first.isActiveWindow(); }));

    // A hidden window is not shown by it.
    QWidget hidden;
    bringToFront(&hidden);
    EXPECT_TRUE(hidden.isHidden());
}

namespace {

// A window of a kind as SingleWindow holds it: its frame and the signal that reports it done.
class KindOfWindow final : public QObject
{
    Q_OBJECT
public:
    explicit KindOfWindow(int* alive) : m_alive(alive) { ++*m_alive; }
    ~KindOfWindow() override { --*m_alive; }
    QWidget* window() { return &m_frame; }
    void finish() { Q_EMIT done(); }

Q_SIGNALS:
    void done();

private:
    int* m_alive;
    QWidget m_frame;
};

} // namespace

TEST(WindowKit, SingleWindowHoldsAtMostOneWindowOfAKind)
{
    int alive = 0;
    int made = 0;
    auto windows = std::make_unique<SingleWindow<KindOfWindow>>(&KindOfWindow::done);
    const auto make = [&] {
        ++made;
        return std::make_unique<KindOfWindow>(&alive);
    };
    KindOfWindow* first = windows->open(make);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(windows->current(), first);
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_TRUE(waitForWindowActive(first->window()));

    // Asked for again while it is open, even minimised: the same window, in front; nothing made.
    first->window()->showMinimized();
    ASSERT_TRUE(waitFor([&] { return first->window()->isMinimized(); }));
    EXPECT_EQ(windows->open(make), nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(windows->current(), first);
    EXPECT_TRUE(waitFor([&] { return !first->window()->isMinimized(); }));

    // Done: forgotten at once, destroyed once the report has been handled; the next opening
    // makes a new one. A maker that gives none opens none.
    first->finish();
    EXPECT_EQ(windows->current(), nullptr);
    EXPECT_EQ(alive, 1);
    EXPECT_TRUE(waitFor([&] { return alive == 0; }));
    EXPECT_EQ(windows->open([] { return std::unique_ptr<KindOfWindow>(); }), nullptr);
    EXPECT_EQ(windows->current(), nullptr);
    KindOfWindow* second = windows->open(make);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(made, 2);

    // The owner takes the open window with it, and one that is done but not destroyed yet.
    second->finish();
    KindOfWindow* third = windows->open(make);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(alive, 2);
    windows.reset();
    EXPECT_EQ(alive, 0);
}

TEST(QtText, PathsAndQtStringsConvertBothWays)
{
    for (const char* name : {"/tmp/korvane/system.ini", "/home/店主/数据/关键词回复规则 2024.txt", "相对/路径", ""}) {
        const std::filesystem::path path(name);
        EXPECT_EQ(qtPath(path), QString::fromUtf8(name)) << name;
        EXPECT_EQ(pathFromQt(QString::fromUtf8(name)), path) << name;
    }
    // A name that is no UTF-8 is shown, not dropped.
    EXPECT_EQ(qtPath(std::filesystem::path("/tmp/a\xff.txt")), QStringLiteral("/tmp/a\uFFFD.txt"));
}

TEST(WindowShadow, RingsGrowStrongerInwardsAndLeaveTheWindowUnpainted)
{
    QWidget owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(200, 200, 300, 200);
    ASSERT_TRUE(attachWindowShadow(&owner));
    owner.show();
    WindowShadow* shadow = windowShadowOf(&owner);
    ASSERT_TRUE(waitFor([&] { return shadow->isVisible(); }));
    EXPECT_EQ(shadow->geometry(), QRect(195, 195, 310, 210));
    QImage image(shadow->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    shadow->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Ring 1 at the outer edge is the faintest, ring 5 next to the window the strongest.
    const int middle = image.height() / 2;
    int previous = 0;
    for (int ring = 0; ring < 5; ++ring) {
        const int alpha = qAlpha(image.pixel(ring, middle));
        EXPECT_GT(alpha, previous) << "ring " << ring + 1;
        previous = alpha;
    }
    EXPECT_NEAR(qAlpha(image.pixel(4, middle)), 100, 12);
    for (const QPoint inside : {QPoint(5, middle), QPoint(150, 100), QPoint(304, middle), QPoint(150, 204)})
        EXPECT_EQ(qAlpha(image.pixel(inside)), 0) << inside.x() << "," << inside.y();
}

#include "platform_kit_test.moc"

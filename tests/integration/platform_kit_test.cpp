// Our layers in place of the platform, with a real QApplication and no browser: the dispatcher
// that hands work to the user-interface thread, the window kit's loader and the drop shadow.
#include "platform/qt_shell.h"
#include "platform/qt_ui_dispatcher.h"
#include "platform/skinned_window.h"
#include "platform/tab_button.h"
#include "platform/window_kit.h"
#include "platform/window_shadow.h"

#include <QAbstractButton>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace korvane;

TEST(QtShell, SaysWhenTheDesktopHasNoProgramForADocumentOrFolder)
{
    // The desktop's opener replaced by one that writes what it got and ends with the given code:
    // 3 is xdg-open's "no method available", 0 a program that took the target.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const std::filesystem::path folder = bin.path().toStdString();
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(opened); }, 10000)) << c.openerCode;
        std::string target;
        std::getline(std::ifstream(opened), target);
        EXPECT_EQ(target, (c.run ? document : folder).string());
        if (c.failure) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return failures == 1; }, 10000)) << c.openerCode;
        } else {
            QTest::qWait(1000);   // nothing to wait for: the opener's end passes without a word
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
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
    QTest::qWait(50);  // the queued call comes round and must not run
    EXPECT_FALSE(ran.load());
    dispatcher->post([&] { ran = true; });
    QTest::qWait(50);
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(dispatcher->runBlocking([&] { ran = true; }));
    EXPECT_FALSE(ran.load());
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
    EXPECT_THROW(findUnit<QWidget>(frame, QStringLiteral("按钮EX_没有")), MissingUnitError);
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isMinimized(); }, 3000));
    EXPECT_EQ(clicked, (std::vector<int>{2, 1}));
}

TEST(WindowShadow, RingsGrowStrongerInwardsAndLeaveTheWindowUnpainted)
{
    QWidget owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(200, 200, 300, 200);
    ASSERT_TRUE(attachWindowShadow(&owner));
    owner.show();
    WindowShadow* shadow = windowShadowOf(&owner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shadow->isVisible(); }, 3000));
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


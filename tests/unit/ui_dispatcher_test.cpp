#include "support/fake_ui_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace korvane;

// UiDispatcher::call hands a result computed on the user-interface thread back to a worker,
// and the fallback when the dispatcher closes while the worker waits.
TEST(UiDispatcher, CallRunsOnTheUiThreadAndReturnsItsResult)
{
    fakes::FakeUiDispatcher dispatcher;
    EXPECT_EQ(dispatcher.call([] { return 7; }), 7);  // inline on the UI thread

    std::thread::id ranOn;
    std::string result;
    std::jthread worker([&] {
        result = dispatcher.call([&] {
            ranOn = std::this_thread::get_id();
            return std::string("from ui");
        });
    });
    dispatcher.waitForTask();
    EXPECT_EQ(dispatcher.runPending(), 1);
    worker.join();
    EXPECT_EQ(result, "from ui");
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiDispatcher, ClosingReleasesAWaitingWorkerWithTheFallback)
{
    fakes::FakeUiDispatcher dispatcher;
    int result = 0;
    bool ran = false;
    std::jthread worker([&] {
        result = dispatcher.call(
            [&] {
                ran = true;
                return 1;
            },
            -1);
    });
    dispatcher.waitForTask();
    dispatcher.close();
    worker.join();
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(dispatcher.call([] { return 5; }, -1), 5);  // the UI thread itself still runs inline
}

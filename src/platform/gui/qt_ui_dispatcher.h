#pragma once

#include "platform/ui_dispatcher.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace korvane {

// UiDispatcher on Qt: tasks travel as queued calls to a context object that lives on the
// user-interface thread. Must be made on that thread. close() (or the destructor) cancels
// the work still queued and releases every thread waiting in runBlocking.
class QtUiDispatcher final : public UiDispatcher
{
public:
    QtUiDispatcher();
    ~QtUiDispatcher() override;
    QtUiDispatcher(const QtUiDispatcher&) = delete;
    QtUiDispatcher& operator=(const QtUiDispatcher&) = delete;

    void post(std::function<void()> task) override;
    bool runBlocking(std::function<void()> task) override;
    bool isUiThread() const override;

    // Called on the user-interface thread, so no task is running while it cancels.
    void close();
    bool isClosed() const;

private:
    struct Waiter;
    std::unique_ptr<QObject> m_context;
    const std::thread::id m_uiThread;
    mutable std::mutex m_mutex;
    bool m_closed = false;
    std::set<std::shared_ptr<Waiter>> m_waiters;
};

} // namespace korvane

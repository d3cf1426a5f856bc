/*
 * Implements the dispatcher with a QObject context created on the constructing thread, which must
 * be the user-interface thread; queued invokeMethod calls run there. post queues a closure that
 * checks the closed flag again when it runs. runBlocking queues one and sleeps on a shared Waiter
 * until the task marks it done or close() marks it cancelled. close() sets the flag under m_mutex
 * and cancels every registered waiter, so blocked workers return false.
 */
#include "platform/qt_ui_dispatcher.h"

#include <QMetaObject>

#include <condition_variable>

namespace korvane {

// One blocking call: the waiting thread sleeps on it until the task ran or was cancelled.
struct QtUiDispatcher::Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    enum class State { Pending, Done, Cancelled } state = State::Pending;

    // Only the first outcome sticks; a later finish only wakes the waiter again.
    void finish(State final)
    {
        std::lock_guard lock(mutex);
        if (state == State::Pending)
            state = final;
        changed.notify_all();
    }
};

QtUiDispatcher::QtUiDispatcher() : m_context(std::make_unique<QObject>()), m_uiThread(std::this_thread::get_id())
{
}

QtUiDispatcher::~QtUiDispatcher()
{
    close();
}

void QtUiDispatcher::post(std::function<void()> task)
{
    // Queueing under m_mutex keeps close() from slipping in between the check and the queueing.
    // The closure checks again because close() may come before it runs.
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, task = std::move(task)] {
            if (!isClosed())
                task();
        },
        Qt::QueuedConnection);
}

bool QtUiDispatcher::runBlocking(std::function<void()> task)
{
    // On the user-interface thread the task runs inline: queueing it and then waiting would wait
    // on this thread's own event loop forever.
    if (isUiThread()) {
        if (isClosed())
            return false;
        task();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        // The waiter is registered under the same lock as the closed check, so a later close() is
        // sure to find and cancel it.
        m_waiters.insert(waiter);
        QMetaObject::invokeMethod(
            m_context.get(),
            [waiter, task = std::move(task)] {
                {
                    // Cancelled waiters have gone: their task must not touch their frames.
                    std::lock_guard lock(waiter->mutex);
                    if (waiter->state != Waiter::State::Pending)
                        return;
                }
                // The check and the task run on the user-interface thread, as close() does, so no
                // cancellation can come between them.
                task();
                waiter->finish(Waiter::State::Done);
            },
            Qt::QueuedConnection);
    }
    bool done = false;
    {
        std::unique_lock lock(waiter->mutex);
        waiter->changed.wait(lock, [&] { return waiter->state != Waiter::State::Pending; });
        done = waiter->state == Waiter::State::Done;
    }
    // After close() the set is already empty, and this erase does nothing.
    std::lock_guard lock(m_mutex);
    m_waiters.erase(waiter);
    return done;
}

bool QtUiDispatcher::isUiThread() const
{
    return std::this_thread::get_id() == m_uiThread;
}

void QtUiDispatcher::close()
{
    Q_ASSERT(isUiThread());
    std::set<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        waiters.swap(m_waiters);
    }
    for (const auto& waiter : waiters)
        waiter->finish(Waiter::State::Cancelled);
}

bool QtUiDispatcher::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace korvane

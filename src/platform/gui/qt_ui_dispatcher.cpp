#include "platform/gui/qt_ui_dispatcher.h"

#include <QMetaObject>
#include <QtGlobal>

#include <condition_variable>
#include <exception>

namespace korvane {

namespace {

// Runs a task on the user-interface thread. Nothing it throws may reach Qt's event loop, which
// does not carry exceptions: a task that throws is reported on standard error and counts as not
// run, and the program goes on.
bool runTask(const std::function<void()>& task) noexcept
{
    try {
        task();
        return true;
    } catch (const std::exception& error) {
        qCritical("korvane: a task on the user-interface thread failed: %s", error.what());
    } catch (...) {
        qCritical("korvane: a task on the user-interface thread failed");
    }
    return false;
}

} // namespace

// One blocking call: the waiting thread sleeps on it until the task ran or was cancelled.
struct QtUiDispatcher::Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    enum class State { Pending, Done, Failed, Cancelled } state = State::Pending;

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
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, task = std::move(task)] {
            if (!isClosed())
                runTask(task);
        },
        Qt::QueuedConnection);
}

bool QtUiDispatcher::runBlocking(std::function<void()> task)
{
    if (isUiThread())
        return !isClosed() && runTask(task);
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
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
                waiter->finish(runTask(task) ? Waiter::State::Done : Waiter::State::Failed);
            },
            Qt::QueuedConnection);
    }
    bool done = false;
    {
        std::unique_lock lock(waiter->mutex);
        waiter->changed.wait(lock, [&] { return waiter->state != Waiter::State::Pending; });
        done = waiter->state == Waiter::State::Done;
    }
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

#pragma once

#include "platform/ui_dispatcher.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace korvane::fakes {

// A dispatcher for logic tests. The thread that constructs it plays the user-interface
// thread: tasks from other threads wait in a queue until that thread calls runPending().
// Tasks posted or run from the "UI" thread itself run inline. close() drops what waits.
class FakeUiDispatcher final : public UiDispatcher
{
public:
    void post(std::function<void()> task) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed)
            m_queue.push_back({std::move(task), nullptr});
        m_changed.notify_all();
    }

    bool runBlocking(std::function<void()> task) override
    {
        if (isUiThread()) {
            task();
            return true;
        }
        bool done = false;
        std::unique_lock lock(m_mutex);
        if (m_closed)
            return false;
        m_queue.push_back({std::move(task), &done});
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return done || m_closed; });
        return done;
    }

    bool isUiThread() const override { return std::this_thread::get_id() == m_uiThread; }

    // Runs the queued tasks on the calling ("UI") thread; returns how many ran.
    int runPending()
    {
        int count = 0;
        std::unique_lock lock(m_mutex);
        while (!m_queue.empty()) {
            Entry entry = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            entry.task();
            lock.lock();
            if (entry.done)
                *entry.done = true;
            m_changed.notify_all();
            ++count;
        }
        return count;
    }

    // Waits until a task is queued (for tests that drive a worker).
    void waitForTask()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_queue.empty() || m_closed; });
    }

    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_queue.clear();
        m_changed.notify_all();
    }

private:
    struct Entry {
        std::function<void()> task;
        bool* done;
    };
    const std::thread::id m_uiThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Entry> m_queue;
    bool m_closed = false;
};

} // namespace korvane::fakes

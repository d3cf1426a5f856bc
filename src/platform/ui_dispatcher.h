#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvane {

// Runs closures on the user-interface thread. Window units and browser views are touched only
// there; workers and browser adapters hand their work over through this interface. Every
// function may be called from any thread.
//
// Once the dispatcher is closed (the program is ending), posted work is dropped and blocking
// calls return at once without running, so a worker that asks while the user-interface thread
// waits for it to end cannot deadlock. Nothing a task throws leaves the dispatcher: such a task
// counts as not run, and the tasks after it run as usual.
class UiDispatcher
{
public:
    virtual ~UiDispatcher() = default;

    // Queues the task for the user-interface thread and returns at once.
    virtual void post(std::function<void()> task) = 0;

    // Runs the task on the user-interface thread and returns when it has run: at once, inline,
    // when called on the user-interface thread. False when it did not run (dispatcher closed) or
    // did not finish (it threw).
    virtual bool runBlocking(std::function<void()> task) = 0;

    virtual bool isUiThread() const = 0;

    // Runs f on the user-interface thread and hands back its result; fallback when it did not run
    // or threw.
    template<typename F, typename R = std::invoke_result_t<F&>>
    R call(F f, R fallback = R{})
    {
        if constexpr (std::is_void_v<R>) {
            runBlocking(std::move(f));
        } else {
            // The result lives in shared storage: the closure never writes into a frame that
            // has already returned.
            auto result = std::make_shared<std::optional<R>>();
            runBlocking([result, f = std::move(f)]() mutable { result->emplace(f()); });
            return *result ? std::move(**result) : std::move(fallback);
        }
    }
};

} // namespace korvane

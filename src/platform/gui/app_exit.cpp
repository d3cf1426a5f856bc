/*
 * Routes exit requests through a handler that tests may set, otherwise QCoreApplication::exit; the
 * handler is copied under the mutex and called outside it.
 */
#include "platform/gui/app_exit.h"

#include <QCoreApplication>

#include <mutex>

namespace korvane {

namespace {
std::mutex g_mutex;
ExitHandler g_handler;
} // namespace

void requestApplicationExit(int code)
{
    ExitHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
        handler(code);
    else
        QCoreApplication::exit(code);
}

void setExitHandlerForTesting(ExitHandler handler)
{
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

} // namespace korvane

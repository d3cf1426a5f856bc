/*
 * Reports root by the effective user ID; on Windows it always returns false.
 */
#include "platform/process_user.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace korvane {

bool runningAsRoot()
{
#ifndef _WIN32
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace korvane

#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace korvane {

// The desktop's "open" action, in place of the system shell. None of the calls waits for what
// it starts. Tests replace it with a recorder.
class Shell
{
public:
    // Called on the user-interface thread when the desktop could not open a target: it has no
    // program for it, or the program did not start. It may come after the call has returned
    // (once the desktop's opener has ended); empty: nobody is told.
    using OpenFailed = std::function<void()>;

    virtual ~Shell() = default;

    // shellOpen: hands a document or folder to the desktop's open action.
    virtual void shellOpen(const std::filesystem::path& target, OpenFailed failed) = 0;
    // shellOpen of a web address.
    virtual void shellOpenAddress(std::string_view address) = 0;
    // shellRun: starts a program (detached) or opens a document as shellOpen does; nothing
    // happens when the target does not exist.
    virtual void shellRun(const std::filesystem::path& target, OpenFailed failed) = 0;
};

} // namespace korvane

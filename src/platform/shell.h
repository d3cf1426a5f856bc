#pragma once

#include <filesystem>
#include <string_view>

namespace korvane {

// The desktop's "open" action, in place of the system shell. None of the calls waits for what
// it starts or reports a failure. Tests replace it with a recorder.
class Shell
{
public:
    virtual ~Shell() = default;

    // shellOpen: hands a document or folder to the desktop's open action.
    virtual void shellOpen(const std::filesystem::path& target) = 0;
    // shellOpen of a web address.
    virtual void shellOpenAddress(std::string_view address) = 0;
    // shellRun: starts a program (detached) or shows a file; nothing happens when the target
    // does not exist.
    virtual void shellRun(const std::filesystem::path& target) = 0;
};

} // namespace korvane

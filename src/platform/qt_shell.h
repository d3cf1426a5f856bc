#pragma once

#include "platform/shell.h"

namespace korvane {

// The desktop's open action through QDesktopServices; programs start detached through QProcess.
class QtShell final : public Shell
{
public:
    void shellOpen(const std::filesystem::path& target) override;
    void shellOpenAddress(std::string_view address) override;
    void shellRun(const std::filesystem::path& target) override;
};

} // namespace korvane

#pragma once

#include "platform/shell.h"

#include <QObject>

class QWidget;

namespace korvane {

// Documents and folders go to the desktop's opener, xdg-open, whose exit code says whether a
// program took them (QDesktopServices starts it and never learns that); without xdg-open,
// QDesktopServices. Web addresses go to QDesktopServices; programs start detached through
// QProcess.
class QtShell final : public Shell
{
public:
    void shellOpen(const std::filesystem::path& target, OpenFailed failed) override;
    void shellOpenAddress(std::string_view address) override;
    void shellRun(const std::filesystem::path& target, OpenFailed failed) override;

    // Openers started whose end has not been handled yet.
    qsizetype openersRunning() const { return m_openers.children().size(); }

private:
    void openDocument(const QString& path, OpenFailed failed);

    QObject m_openers;  // parent of the openers still running
};

// What the windows do when a target cannot be opened: a message box over owner (without an
// owner once owner is gone) naming the target's path.
Shell::OpenFailed tellOpenFailure(QWidget* owner, const std::filesystem::path& target);

} // namespace korvane

#pragma once

// How the floating bar's 补回复 button talks to the companion program: the
// companion listens on a local socket named after its window class; a client
// writes one request line, and the companion answers once it has acted.

#include <QStandardPaths>
#include <QString>

#include <string_view>

namespace korvane {

inline constexpr std::string_view kCompanionServerName = "SVellmartWindow";

// The socket's path: that name in the user's runtime folder (XDG_RUNTIME_DIR,
// else a private folder of the user that Qt makes in the temporary folder; Qt
// takes a folder only when it is the user's own with mode 0700). There no
// other user can create the name first or answer in the companion's place, as
// anyone could in the shared temporary folder. Empty when the user has no such
// folder: then nothing connects or listens.
inline QString companionServerPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/')
           + QString::fromLatin1(kCompanionServerName.data(), static_cast<qsizetype>(kCompanionServerName.size()));
}
// Bring the window forward: restore it when minimised, show it when hidden,
// raise it unless it stays on top.
inline constexpr std::string_view kCompanionShowRequest = "show\n";
inline constexpr std::string_view kCompanionShownReply = "shown\n";

} // namespace korvane

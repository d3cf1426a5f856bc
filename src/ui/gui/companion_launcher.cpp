/*
 * Handles the 补回复 click: tries the companion's local socket first, and otherwise starts the
 * program detached. While m_starting is set, a 25 ms poll tries to connect until the companion
 * answers or 1000 ms have passed since the start, and then clears it; the click and the poll share
 * m_starting and m_sinceStart.
 */
#include "ui/gui/companion_launcher.h"

#include "core/app_state.h"
#include "core/support_files.h"
#include "platform/gui/qt_text.h"
#include "ui/gui/companion_protocol.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

namespace korvane {

namespace {

constexpr int kStartWaitMs = 1000;
constexpr int kPollMs = 25;
constexpr int kConnectMs = 200;

QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool connectToCompanion(QLocalSocket& socket)
{
    socket.connectToServer(companionServerPath());
    // Gives up after 200 ms, so each attempt blocks the windows at most that long.
    return socket.waitForConnected(kConnectMs);
}

} // namespace

CompanionLauncher::CompanionLauncher(AppState& state, QObject* parent) : QObject(parent), m_state(state)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &CompanionLauncher::checkStarted);
}

CompanionLauncher::Result CompanionLauncher::onSupplementReplyClicked()
{
    QLocalSocket socket;
    if (connectToCompanion(socket)) {
        // The companion answers once it has come forward; nothing here waits for that.
        socket.write(bytes(kCompanionShowRequest));
        socket.waitForBytesWritten(kConnectMs);
        socket.disconnectFromServer();
        // A companion that answered ends any start in progress, so the poll stops too.
        m_starting = false;
        m_poll.stop();
        return Result::Shown;
    }
    if (m_starting)
        return Result::Starting;

    const QFileInfo program(qtPath(companionProgramPath(m_state.programDir.get())));
    // A missing file or a failed start leaves m_starting false, so the next click tries again.
    if (!program.isFile() || !QProcess::startDetached(program.absoluteFilePath(), {}, program.absolutePath()))
        return Result::Failed;
    m_starting = true;
    m_sinceStart.start();
    m_poll.start();
    return Result::Started;
}

void CompanionLauncher::checkStarted()
{
    QLocalSocket socket;
    // Example: started at 0 ms with nobody listening; polls at 25, 50, ... fail until the first
    // tick at or after 1000 ms clears m_starting, and the next click starts the program again.
    if (connectToCompanion(socket) || m_sinceStart.elapsed() >= kStartWaitMs) {
        m_starting = false;
        m_poll.stop();
    }
}

} // namespace korvane

#pragma once

#include <QWidget>

class QLocalServer;

namespace korvane {

// The companion's window: a small window that says what it is, and the local
// server through which the floating bar's 补回复 button brings it forward.
class CompanionWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit CompanionWindow(QWidget* parent = nullptr);

    // Starts listening on the companion's socket; only the same user may
    // connect. A socket left by a companion that died is replaced; one that
    // answers belongs to a running companion, and then false.
    bool listen();

    // The show request: restore when minimised, show when hidden, raise and
    // activate unless the window stays on top.
    void bringForward();

private:
    void onNewConnection();

    QLocalServer* m_server = nullptr;
};

// Asks a running companion to show itself; true when one took the request.
bool askRunningCompanionToShow(int timeoutMs);

} // namespace korvane

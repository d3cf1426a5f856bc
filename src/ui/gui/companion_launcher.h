#pragma once

// The floating bar's 补回复 button: brings the companion program forward when
// it runs, and starts it otherwise.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace korvane {

class AppState;

class CompanionLauncher final : public QObject
{
    Q_OBJECT

public:
    enum class Result {
        Shown,     // a running companion took the request to come forward
        Started,   // the companion program was started
        Starting,  // one started moments ago and is not listening yet: nothing started again
        Failed,    // the program is missing or could not be started
    };

    explicit CompanionLauncher(AppState& state, QObject* parent = nullptr);

    // onSupplementReplyClicked: asks a running companion to come forward;
    // when nobody answers, starts the companion from the program folder,
    // detached. For up to 1000 ms after a start, further clicks start nothing
    // while the new companion is not listening yet. Never blocks the windows
    // for longer than a local connection takes.
    Result onSupplementReplyClicked();

    bool isStarting() const { return m_starting; }

private:
    void checkStarted();

    AppState& m_state;
    QTimer m_poll;
    QElapsedTimer m_sinceStart;
    bool m_starting = false;
};

} // namespace korvane

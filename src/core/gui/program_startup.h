#pragma once

// The Qt side of start-up: built-in files read from the Qt resources, the
// update question asked on the user-interface thread, and the end of the
// program through the event loop. The program entry makes one ProgramStartup
// after the shared state holds the program folder and the update address, and
// calls run() before the browser engine makes its profile folder (start-up
// removes the profile folders of earlier runs).

#include "core/startup_deployment.h"
#include "core/update_check.h"

namespace korvane {

class UiDispatcher;

// Built-in files from the program's Qt resources.
class QtBuiltinFileSource final : public BuiltinFileSource
{
public:
    std::optional<std::string> read(std::string_view resourcePath) const override;
};

// The update question in a message box on the user-interface thread (no
// owner: it may come before any window exists); the program ends through
// requestApplicationExit, so every destructor runs.
class QtUpdatePrompt final : public UpdatePrompt
{
public:
    explicit QtUpdatePrompt(UiDispatcher& dispatcher) : m_dispatcher(dispatcher) { }
    bool askToUpdate(std::string_view question, std::string_view caption) override;
    void tell(std::string_view message, std::string_view caption) override;
    void endProgram() override;

private:
    UiDispatcher& m_dispatcher;
};

// The running executable's folder and file name.
ProgramFiles runningProgramFiles();

class ProgramStartup final
{
public:
    ProgramStartup(AppState& state, UiDispatcher& dispatcher, Shell& shell, UpdateCheckOptions options = {},
                   ProgramFiles programFiles = runningProgramFiles());
    // Stops the update check and waits for it; the dispatcher must be closed
    // first when the check may be waiting for the user's answer.
    ~ProgramStartup();
    ProgramStartup(const ProgramStartup&) = delete;
    ProgramStartup& operator=(const ProgramStartup&) = delete;

    // runStartup on the user-interface thread; the profiles of earlier runs go only when this
    // run owns the program folder.
    void run(bool ownsProgramFolder = true);

    UpdateChecker& updateChecker() { return m_checker; }

private:
    AppState& m_state;
    QtBuiltinFileSource m_builtins;
    QtUpdatePrompt m_prompt;
    const ProgramFiles m_programFiles;
    UpdateChecker m_checker;
};

} // namespace korvane

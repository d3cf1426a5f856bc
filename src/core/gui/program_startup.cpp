/*
 * Supplies the Qt pieces that start-up and the update check call. Resources are read through
 * QFile. Each update question, message and exit request is sent to the user-interface thread
 * through UiDispatcher. ProgramStartup owns the prompt, the file source and the UpdateChecker, and
 * run() deploys the support files before starting the check.
 */
#include "core/gui/program_startup.h"

#include "platform/gui/app_exit.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/ui_dispatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace korvane {

std::optional<std::string> QtBuiltinFileSource::read(std::string_view resourcePath) const
{
    QFile file(QString::fromUtf8(resourcePath.data(), static_cast<qsizetype>(resourcePath.size())));
    // A resource that cannot be opened gives nullopt, which the caller can tell apart from an
    // empty file.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool QtUpdatePrompt::askToUpdate(std::string_view question, std::string_view caption)
{
    return m_dispatcher.call(
        [text = qtText(question), title = qtText(caption)] { return askQuestion(nullptr, text, title); }, false);
}

void QtUpdatePrompt::tell(std::string_view message, std::string_view caption)
{
    m_dispatcher.runBlocking([text = qtText(message), title = qtText(caption)] { showMessage(nullptr, text, title); });
}

void QtUpdatePrompt::endProgram()
{
    // post does not wait: the exit is queued on the event loop instead of running on the calling
    // thread.
    m_dispatcher.post([] { requestApplicationExit(0); });
}

ProgramFiles runningProgramFiles()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return ProgramFiles{pathFromQt(program.absolutePath()), program.fileName().toStdString()};
}

// m_programFiles is declared before m_checker, so it copies programFiles before the checker's
// argument moves it.
ProgramStartup::ProgramStartup(AppState& state, UiDispatcher& dispatcher, Shell& shell, UpdateCheckOptions options,
                               ProgramFiles programFiles)
    : m_state(state), m_prompt(dispatcher), m_programFiles(programFiles),
      m_checker(state, m_prompt, shell, std::move(programFiles), std::move(options))
{
}

ProgramStartup::~ProgramStartup() = default;

void ProgramStartup::run(bool ownsProgramFolder)
{
    // The deployment object lives only for this call; the update check starts only when runStartup
    // calls the callback.
    StartupDeployment(m_state, m_builtins, m_programFiles).runStartup([this] { m_checker.start(); }, ownsProgramFolder);
}

} // namespace korvane

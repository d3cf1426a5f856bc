// korvane: the program entry.
#include "app/gui/korvane_app.h"
#include "common/file_io.h"
#include "core/program_options.h"
#include "core/start_checks.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/qt_translation.h"
#include "platform/memory_allocator.h"
#include "platform/private_files.h"
#include "platform/process_user.h"
#include "platform/program_lock.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <iostream>
#include <string>
#include <vector>

namespace {

// The options of the running program. applicationDirPath is the executable's real folder (Qt
// reads /proc/self/exe), also when the program was started through a link such as
// /usr/bin/korvane; the user's data folder is ~/.local/share/korvane on Linux.
korvane::ProgramOptions runningProgramOptions()
{
    std::vector<std::string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(arguments[i].toStdString());
    const QString executableDir = QCoreApplication::applicationDirPath();
    const korvane::HomeCandidates candidates{
        korvane::pathFromQt(executableDir), QFileInfo(executableDir).isWritable(),
        korvane::pathFromQt(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
        QFileInfo::exists(executableDir + QLatin1Char('/') + QLatin1String(korvane::kInstalledMarker))};
    return korvane::parseProgramOptions(args, korvane::systemEnvironment, candidates);
}

// What the user must know before (or instead of) the start.
void tellUser(const std::string& message)
{
    korvane::tellUser("korvane", QString::fromStdString(message), QStringLiteral("Korvane"));
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace korvane;
    // Before anything allocates much and before any thread starts.
    configureMemoryAllocator();
    // Before anything is written or the engine's processes start.
    restrictNewFilesToUser();
    QCoreApplication::setApplicationName(QStringLiteral("korvane"));
    // Help and version need no display; help names the program folder the options give.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            const QCoreApplication core(argc, argv);
            const ProgramOptions options = runningProgramOptions();
            std::cout << programUsage();
            if (options.error.empty())
                std::cout << "\nprogram folder: " << options.home.string() << '\n';
            return 0;
        }
        if (arg == "--version") {
            std::cout << programVersion() << '\n';
            return 0;
        }
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    if (!installChineseQtTranslation())
        std::cerr << "korvane: Qt's Chinese translation (qt6-translations-l10n) is missing; "
                     "Qt's own texts stay English\n";

    // Qt has taken its own options out of the arguments by now.
    const ProgramOptions options = runningProgramOptions();
    if (!options.error.empty()) {
        std::cerr << "korvane: " << options.error << "\n\n" << programUsage();
        return kExitBadOptions;
    }
    // As root, Chromium refuses to start with its sandbox on, and would end the program with
    // nothing but an English line about it.
    if (runningAsRoot() && !chromiumSandboxSwitchedOff(systemEnvironment)) {
        tellUser(rootWithSandboxMessage());
        return kExitRootWithSandbox;
    }
    if (const std::error_code error = ensureProgramFolder(options.home)) {
        tellUser(programFolderUnusableMessage(options.home, error));
        return kExitProgramFolderUnusable;
    }
    // A folder from an earlier version may be open to others; what lies in it is not theirs.
    if (!restrictFolderToUser(options.home))
        std::cerr << "korvane: cannot make " << options.home.string() << " private to this user\n";
    // One running copy per program folder, held until the program ends.
    const ProgramFolderLock folderLock(options.home);
    if (folderLock.state() == ProgramFolderLock::State::HeldElsewhere) {
        tellUser(alreadyRunningMessage());
        return kExitAlreadyRunning;
    }
    if (!canCreateFilesIn(options.home))
        tellUser(programFolderNotWritableMessage(options.home));

    int code = 0;
    {
        // The browser profiles of earlier runs go only while this copy holds the folder.
        KorvaneApp korvane(options, nullptr, folderLock.state() == ProgramFolderLock::State::Held);
        korvane.start();
        code = QApplication::exec();
    }
    return code;
}

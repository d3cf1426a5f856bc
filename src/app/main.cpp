// korvane: the program entry.
#include "app/korvane_app.h"
#include "core/program_options.h"
#include "platform/memory_allocator.h"
#include "platform/qt_translation.h"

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
        executableDir.toStdString(), QFileInfo(executableDir).isWritable(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString(),
        QFileInfo::exists(executableDir + QLatin1Char('/') + QLatin1String(korvane::kInstalledMarker))};
    return korvane::parseProgramOptions(args, korvane::systemEnvironment, candidates);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace korvane;
    // Before anything allocates much and before any thread starts.
    configureMemoryAllocator();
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
        return 2;
    }
    if (const std::string error = ensureProgramFolder(options.home); !error.empty()) {
        std::cerr << "korvane: " << error << '\n';
        return 1;
    }

    int code = 0;
    {
        KorvaneApp korvane(options);
        korvane.start();
        code = QApplication::exec();
    }
    return code;
}

// korvane: the program entry.
#include "app/korvane_app.h"
#include "core/program_options.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    using namespace korvane;
    // Help and version need no display.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << programUsage();
            return 0;
        }
        if (arg == "--version") {
            std::cout << programVersion() << '\n';
            return 0;
        }
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvane"));

    // Qt has taken its own options out of the arguments by now.
    std::vector<std::string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(arguments[i].toStdString());
    const ProgramOptions options =
        parseProgramOptions(args, systemEnvironment, QCoreApplication::applicationDirPath().toStdString());
    if (!options.error.empty()) {
        std::cerr << "korvane: " << options.error << "\n\n" << programUsage();
        return 2;
    }

    int code = 0;
    {
        KorvaneApp korvane(options);
        korvane.start();
        code = QApplication::exec();
    }
    return code;
}

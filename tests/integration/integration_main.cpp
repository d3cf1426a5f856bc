// The main() of the GoogleTest integration programs: a real QApplication for the windows and
// QtWebEngine views, made before any test runs, with Qt's Chinese texts as the program has them,
// after new files are made private to the user as the program's own main() does. Modal dialogs
// are watched (dialog_answerer.h).
#include "dialog_answerer.h"

#include "platform/gui/qt_translation.h"
#include "platform/private_files.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    korvane::restrictNewFilesToUser();
    // Programs meant for an X server run offscreen where there is none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // As the program: Qt's own texts in Chinese.
    korvane::installChineseQtTranslation();
    // A modal dialog nothing answers fails its test with what it shows, instead of blocking it.
    korvane::testing::watchModalDialogs();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

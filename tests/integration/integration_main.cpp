// The main() of the GoogleTest integration programs: a real QApplication for the windows and
// QtWebEngine views, made before any test runs.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// super: Korvane's 补回复 companion. One runs at a time: a second start asks
// the running one to come forward and ends.

#include "companion_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("super"));

    if (korvane::askRunningCompanionToShow(500))
        return 0;
    korvane::CompanionWindow window;
    if (!window.listen()) {
        // Another companion started at the same moment and holds the socket.
        return korvane::askRunningCompanionToShow(1000) ? 0 : 1;
    }
    window.show();
    return QApplication::exec();
}

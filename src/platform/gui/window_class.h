#pragma once

#include <QString>

class QWidget;

namespace korvane {

// Gives a top-level window the class name by which the desktop knows it, where the platform has
// such a name: on X11 the class part of WM_CLASS (the instance part stays the program's name;
// Qt itself sets one WM_CLASS for every window of the program). The window's QWindow is given
// the name as its objectName on every platform, so it can be found by it in-process. The class
// is set again whenever the native window is made anew.
void setWindowClass(QWidget* window, const QString& className);

} // namespace korvane

#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QUiLoader>

#include <stdexcept>

class QApplication;
class QWidget;

namespace korvane {

class SkinnedWindow;

// The window kit: every window is a Qt Designer description (resources/ui/*.ui) loaded at run
// time; each unit's objectName is the unit's name ("按钮EX_浏览器_刷新"). The kit's own unit
// kinds (SkinnedWindow, TabButton, FeedbackLabel, ...) and the embedded browser view
// (QWebEngineView) are created by WindowKitLoader.

class WindowKitLoader final : public QUiLoader
{
public:
    explicit WindowKitLoader(QObject* parent = nullptr);
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override;
};

// Loads a window description (for example ":/ui/browser_window.ui"). Throws
// MissingUnitError when it cannot be read: a program without its windows cannot go on.
QWidget* loadWindow(const QString& descriptionPath, QWidget* parent = nullptr);
// Loads a window description whose top unit is a skinned frame (frameName, for the error);
// throws MissingUnitError when it is not.
SkinnedWindow* loadSkinnedWindow(const QString& descriptionPath, const QString& frameName);

// A unit that a window needs is missing from its description.
class MissingUnitError final : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void reportMissingUnit(const QObject* root, const QString& name, const char* kind);

// The unit of that name and kind below root; throws MissingUnitError when there is none, so a
// renamed unit is found at once and not as a silent no-op later.
template<typename T>
T* findUnit(const QObject* root, const QString& name)
{
    T* unit = root ? root->findChild<T*>(name) : nullptr;
    if (!unit)
        reportMissingUnit(root, name, T::staticMetaObject.className());
    return unit;
}

// The font of the skinned frames, also used by every tooltip.
QFont frameFont();

// The one tooltip style of the program: the frame's font, text in 0x606060 on opaque white,
// an opaque 0x808080 border. Installed once for the whole application; every tooltip uses it.
void installTooltipStyle(QApplication& application);

} // namespace korvane

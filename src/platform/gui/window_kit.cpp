/*
 * Builds windows from Qt Designer description files through a QUiLoader that also knows the
 * program's own widgets, and turns a missing file, an unreadable description or a missing unit
 * into a MissingUnitError. It also holds the frame font and the tooltip style shared by the
 * windows.
 */
#include "platform/gui/window_kit.h"

#include "platform/gui/feedback_label.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/tab_button.h"

#include <QApplication>
#include <QFile>
#include <QToolTip>
#include <QWebEngineView>

namespace korvane {

WindowKitLoader::WindowKitLoader(QObject* parent) : QUiLoader(parent) { }

// The program's own classes and QWebEngineView are made here; any other class name goes to
// QUiLoader.
QWidget* WindowKitLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    QWidget* widget = nullptr;
    if (className == QLatin1String("SkinnedWindow"))
        widget = new SkinnedWindow(parent);
    else if (className == QLatin1String("TabButton"))
        widget = new TabButton(parent);
    else if (className == QLatin1String("FeedbackLabel"))
        widget = new FeedbackLabel(parent);
    else if (className == QLatin1String("QWebEngineView"))
        widget = new QWebEngineView(parent);
    else
        return QUiLoader::createWidget(className, parent, name);
    // The loader's name is given by hand to the widgets made here.
    widget->setObjectName(name);
    return widget;
}

QWidget* loadWindow(const QString& descriptionPath, QWidget* parent)
{
    QFile file(descriptionPath);
    if (!file.open(QIODevice::ReadOnly))
        throw MissingUnitError("window description missing: " + descriptionPath.toStdString());
    WindowKitLoader loader;
    // A null result carries its reason in errorString().
    QWidget* window = loader.load(&file, parent);
    if (!window)
        throw MissingUnitError("window description unreadable: " + descriptionPath.toStdString() + ": "
                               + loader.errorString().toStdString());
    return window;
}

SkinnedWindow* loadSkinnedWindow(const QString& descriptionPath, const QString& frameName)
{
    QWidget* loaded = loadWindow(descriptionPath);
    auto* window = qobject_cast<SkinnedWindow*>(loaded);
    // Any other root is deleted and reported; reportMissingUnit always throws, so a null window is
    // never returned.
    if (!window) {
        delete loaded;
        reportMissingUnit(nullptr, frameName, "SkinnedWindow");
    }
    return window;
}

void reportMissingUnit(const QObject* root, const QString& name, const char* kind)
{
    const QString window = root ? root->objectName() : QStringLiteral("(none)");
    throw MissingUnitError(QStringLiteral("window unit missing: %1 (%2) in %3")
                               .arg(name, QLatin1String(kind), window)
                               .toStdString());
}

void bringToFront(QWidget* window)
{
    // A minimised window is restored first so it can come forward.
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

QFont frameFont()
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    // Families are tried in order, ending in the generic sans-serif.
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("sans-serif")});
    font.setPixelSize(13);
    return font;
}

void installTooltipStyle(QApplication& application)
{
    QToolTip::setFont(frameFont());
    const QString style = QStringLiteral(
        "QToolTip { color: #606060; background-color: #ffffff; border: 1px solid #808080; padding: 2px; }");
    // Appended only when missing, so calling this twice leaves one copy.
    if (!application.styleSheet().contains(style))
        application.setStyleSheet(application.styleSheet() + style);
}

} // namespace korvane

#include "platform/gui/window_class.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if defined(KORVANE_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#define KORVANE_X11_CLASS 1
#endif

namespace korvane {

namespace {

constexpr char kClassProperty[] = "korvaneWindowClass";

#ifdef KORVANE_X11_CLASS
xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
#endif

void applyWindowClass(QWidget* window)
{
    const QString className = window->property(kClassProperty).toString();
    if (QWindow* handle = window->windowHandle())
        handle->setObjectName(className);
#ifdef KORVANE_X11_CLASS
    xcb_connection_t* connection = x11Connection();
    const WId native = window->internalWinId();  // never makes a window (it may be going)
    if (!connection || !native)
        return;
    // WM_CLASS is two zero-terminated texts: instance, then class.
    QByteArray value = QCoreApplication::applicationName().toLocal8Bit();
    value.append('\0').append(className.toLocal8Bit()).append('\0');
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(native),
                        XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()),
                        value.constData());
    xcb_flush(connection);
#endif
}

// Sets the class again when the widget gets a new native window (a change of window flags may
// make one).
class WindowClassKeeper final : public QObject
{
public:
    explicit WindowClassKeeper(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange)
            applyWindowClass(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void setWindowClass(QWidget* window, const QString& className)
{
    if (!window)
        return;
    const bool kept = window->property(kClassProperty).isValid();
    window->setProperty(kClassProperty, className);
    if (!kept)
        new WindowClassKeeper(window);
    window->winId();  // the native window must exist before it is mapped with its class
    applyWindowClass(window);
}

} // namespace korvane

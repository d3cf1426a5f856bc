#include "browser/gui/person_input.h"

#include <QChildEvent>
#include <QEvent>
#include <QWebEngineView>

namespace korvane {

namespace {

// The input by which the engine lets a page act for the user: a press of a mouse button or of
// a key, a touch. (Text an input method commits is left out: the desktop's input methods send it
// as the program sends its own, not as spontaneous events, and the program's typing always
// follows its own click.)
bool isActivatingInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

PersonInputWatch::PersonInputWatch(QWebEngineView* view) : QObject(view), m_view(view)
{
    // The view itself only tells of its new widgets; input is logged where it goes in.
    view->installEventFilter(this);
    for (QObject* child : view->children())
        watchInputWidget(child);
}

bool PersonInputWatch::personStartedIt() const
{
    return m_log.personStartedIt(ViewInputLog::Clock::now());
}

void PersonInputWatch::watchInputWidget(QObject* widget)
{
    if (widget->isWidgetType() && widget != this)
        widget->installEventFilter(this);
}

bool PersonInputWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded)
            watchInputWidget(static_cast<QChildEvent*>(event)->child());
    } else if (isActivatingInput(event->type())) {
        m_log.record(event->spontaneous(), ViewInputLog::Clock::now());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane

/*
 * Turns a left-button release inside a widget into a handler call, through an event filter object
 * parented to that widget.
 */
#include "platform/gui/click_filter.h"

#include <QMouseEvent>
#include <QWidget>

namespace korvane {

namespace {

class ClickFilter final : public QObject
{
public:
    ClickFilter(QWidget* unit, std::function<void()> handler) : QObject(unit), m_unit(unit), m_handler(std::move(handler))
    {
        unit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_unit || event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the widget's rectangle is no click, so dragging off before letting go
        // cancels it; a handled release is consumed.
        if (mouse->button() == Qt::LeftButton && m_unit->rect().contains(mouse->position().toPoint())) {
            m_handler();
            return true;
        }
        return false;
    }

private:
    QWidget* m_unit;
    std::function<void()> m_handler;
};

} // namespace

void connectUnitClicks(QWidget* unit, std::function<void()> handler)
{
    // The QObject parent owns the filter, so this allocation ends with the unit.
    new ClickFilter(unit, std::move(handler));
}

} // namespace korvane

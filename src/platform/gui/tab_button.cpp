/*
 * Paints a tab as either selected, a filled rounded rectangle, or plain text; setSelected
 * repaints, and textColor gives the text colour for the current state.
 */
#include "platform/gui/tab_button.h"

#include <QPainter>

namespace korvane {

namespace {
const QColor kSelectedFill(0x23, 0x91, 0xEB);
const QColor kSelectedText(0xFF, 0xFF, 0xFF);
const QColor kPlainText(0x60, 0x60, 0x60);
} // namespace

TabButton::TabButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TabButton::setSelected(bool selected)
{
    // Repaints only on a real change.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QColor TabButton::textColor() const
{
    return m_selected ? kSelectedText : kPlainText;
}

QSize TabButton::sizeHint() const
{
    return {150, 32};
}

void TabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSelectedFill);
        // The half-pixel inset keeps the antialiased edge inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    QFont font = this->font();
    // Text is always 15 pixels high, whatever the widget's font size.
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace korvane

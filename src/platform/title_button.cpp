/*
 * Draws a frameless title-bar button whose glyph is chosen by its Kind: three bars for the menu,
 * one bar for minimise, a square for maximise and a cross for close. enterEvent and leaveEvent
 * track hovering and each trigger a repaint. paintEvent fills the hovered background and picks the
 * pen colour from the hover state.
 */
#include "platform/title_button.h"

#include <QPainter>

namespace korvane {

TitleButton::Kind TitleButton::kindFromName(const QString& name)
{
    if (name == QLatin1String("menu"))
        return Kind::Menu;
    if (name == QLatin1String("minimize"))
        return Kind::Minimize;
    if (name == QLatin1String("maximize"))
        return Kind::Maximize;
    // Any other name, the empty one included, gives Close.
    return Kind::Close;
}

TitleButton::TitleButton(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TitleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A hovered close button turns red with a white glyph. The other kinds get a light grey
    // background and keep the grey glyph.
    if (m_hovered)
        painter.fillRect(rect(), m_kind == Kind::Close ? QColor(0xE8, 0x11, 0x23) : QColor(0xE5, 0xE5, 0xE5));
    const QColor ink = m_hovered && m_kind == Kind::Close ? Qt::white : QColor(0x60, 0x60, 0x60);
    painter.setPen(QPen(ink, 1.2));
    // Glyphs are drawn around the centre, so they stay centred at any button size; the menu bars
    // are 12 pixels wide and 4 apart.
    const QPointF c = QRectF(rect()).center();
    switch (m_kind) {
    case Kind::Menu:
        for (int i = -1; i <= 1; ++i)
            painter.drawLine(QPointF(c.x() - 6, c.y() + i * 4), QPointF(c.x() + 6, c.y() + i * 4));
        break;
    case Kind::Minimize:
        painter.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
        break;
    case Kind::Maximize:
        painter.drawRect(QRectF(c.x() - 5.5, c.y() - 5.5, 11, 11));
        break;
    case Kind::Close:
        painter.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
        painter.drawLine(QPointF(c.x() + 5, c.y() - 5), QPointF(c.x() - 5, c.y() + 5));
        break;
    }
}

void TitleButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TitleButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace korvane

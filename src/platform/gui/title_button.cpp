/*
 * Maps names from the title-button list to kinds, and kinds to pictures among the :/icons/
 * resources. It paints the button as that picture, centred, over a hover fill tracked by the enter
 * and leave events.
 */
#include "platform/gui/title_button.h"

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

QString TitleButton::iconName(Kind kind)
{
    switch (kind) {
    case Kind::Menu:
        return QStringLiteral("menu");
    case Kind::Minimize:
        return QStringLiteral("minimize");
    case Kind::Maximize:
        return QStringLiteral("maximize");
    case Kind::Close:
        break;
    }
    return QStringLiteral("close");
}

QString TitleButton::iconPath(const QString& name)
{
    // For example, "menu" becomes ":/icons/menu.png".
    return QStringLiteral(":/icons/%1.png").arg(name);
}

TitleButton::TitleButton(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TitleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Close has a hover colour of its own.
    if (m_hovered)
        painter.fillRect(rect(), m_kind == Kind::Close ? QColor(0xE8, 0x11, 0x23) : QColor(0xE5, 0xE5, 0xE5));
    const bool maximized = window() && window()->isMaximized();
    const QPixmap glyph(iconPath(m_kind == Kind::Maximize && maximized ? QStringLiteral("restore") : iconName(m_kind)));
    // Each side of the picture is capped to the button's size separately, so a larger picture may
    // be squeezed out of proportion.
    const QSize size = glyph.size().boundedTo(this->size());
    painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), glyph);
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

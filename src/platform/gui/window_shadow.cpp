/*
 * Keeps a translucent, click-through tool window framing another window and paints a graded shadow
 * in it. attachWindowShadow creates it as a child of the owner, or restyles the one windowShadowOf
 * finds. The constructor installs an event filter on the owner; each move, resize, show or state
 * change then calls follow(), which sizes the shadow around the owner's frame, masks out the
 * owner's rectangle and repaints. paintEvent draws the rings inside that frame-shaped band.
 */
#include "platform/gui/window_shadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace korvane {

WindowShadow::WindowShadow(QWidget* owner, const QColor& color, int size)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                         | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_owner(owner),
      m_color(color),
      m_size(qMax(1, size))
{
    setObjectName(QStringLiteral("窗口阴影"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // From here on the owner's events reach eventFilter before the owner handles them.
    owner->installEventFilter(this);
}

// Only stores the new look; attachWindowShadow calls follow() afterwards to place and repaint with
// it.
void WindowShadow::setLook(const QColor& color, int size)
{
    m_color = color;
    m_size = qMax(1, size);
}

void WindowShadow::follow()
{
    const bool shown = m_owner->isVisible() && !m_owner->isMinimized() && !m_owner->isMaximized()
                       && !m_owner->isFullScreen();
    if (!shown) {
        hide();
        return;
    }
    const QRect owner = m_owner->frameGeometry();
    // A frame that has no size yet shows the shadow where it last was, with no new geometry or
    // mask.
    if (owner.width() <= 0 || owner.height() <= 0) {
        show();
        return;
    }
    // Example: an 800x600 frame at (100,100) with size 5 gives a shadow of 810x610 at (95,95). The
    // mask keeps only the 5-pixel band outside the inner 800x600 rectangle at (5,5).
    const QRect outer = owner.adjusted(-m_size, -m_size, m_size, m_size);
    setGeometry(outer);
    const QRect local(QPoint(0, 0), outer.size());
    setMask(QRegion(local).subtracted(QRegion(local.adjusted(m_size, m_size, -m_size, -m_size))));
    show();
    update();
}

bool WindowShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
            follow();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    // The base filter lets the event pass on, so the owner still handles every event itself.
    return QWidget::eventFilter(watched, event);
}

void WindowShadow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Everything but the owner's rectangle may be drawn.
    QRegion clip(0, 0, w, h);
    clip -= QRegion(m_size, m_size, w - 2 * m_size, h - 2 * m_size);
    painter.setClipRegion(clip);
    // Source mode clears the band to full transparency first, so rings from an earlier paint do
    // not pile up.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rings run from the outer edge inwards with rising alpha. With size 5 the step is 20, so ring
    // 1 (outermost) has alpha 20 and ring 5, next to the owner, has alpha 100.
    const int step = 100 / m_size;
    for (int ring = 1; ring <= m_size; ++ring) {
        QColor ink = m_color;
        ink.setAlpha(qMin(255, step * ring));
        painter.setPen(QPen(ink, 1.0));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        const qreal offset = ring - 1;
        // Each ring is a one-pixel rounded outline inset by ring-1 pixels; the half-pixel offsets
        // put the 1-pixel pen on whole pixels.
        path.addRoundedRect(QRectF(offset + 0.5, offset + 0.5, w - 2 * ring + 1 - 1.0, h - 2 * ring + 1 - 1.0), 4, 4);
        painter.drawPath(path);
    }
}

bool attachWindowShadow(QWidget* window, const QColor& color, int size)
{
    if (!window)
        return false;
    WindowShadow* shadow = windowShadowOf(window);
    if (shadow)
        shadow->setLook(color, size);
    else
        shadow = new WindowShadow(window, color, size);
    shadow->follow();
    return true;
}

WindowShadow* windowShadowOf(const QWidget* window)
{
    // Only a direct child counts, so a shadow belonging to a child window is not taken for this
    // window's own.
    return window ? window->findChild<WindowShadow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace korvane

/*
 * Draws and drives a frameless window: it paints the body, title bar, optional header band,
 * caption and border itself, and builds TitleButton children from a comma-separated list,
 * right-aligned in the title bar. A press near an edge starts a system resize, and a press on the
 * title bar (or anywhere when movableByBody) starts a system move, falling back to moving the
 * window by hand between press and release. Button clicks, title-bar double clicks and key presses
 * leave as signals.
 */
#include "platform/gui/skinned_window.h"

#include "platform/gui/title_button.h"
#include "platform/gui/window_kit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace korvane {

namespace {
// Width in pixels of the band along each edge where a press resizes the window.
constexpr int kEdgeGrip = 4;
constexpr int kButtonWidth = 36;
constexpr int kButtonHeight = 28;
constexpr int kButtonMargin = 6;
const QColor kTitleBarColor(0xFF, 0xFF, 0xFF);
const QColor kHeaderColor(0xF5, 0xF6, 0xF8);
const QColor kBodyColor(0xFF, 0xFF, 0xFF);
const QColor kBorderColor(0xC8, 0xC8, 0xC8);
const QColor kCaptionColor(0x30, 0x30, 0x30);
} // namespace

SkinnedWindow::SkinnedWindow(QWidget* parent) : QWidget(parent)
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    setMouseTracking(true);
    setFont(frameFont());
}

void SkinnedWindow::setTitleButtons(const QString& kinds)
{
    m_titleButtons = kinds;
    // Buttons from an earlier list are deleted; a QPointer whose button is gone yields null, and
    // deleting null does nothing.
    for (const auto& button : m_buttons)
        delete button.data();
    m_buttons.clear();
    int number = 0;
    for (const QString& kindText : kinds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A name that kindFromName does not know gives a close button.
        const auto kind = TitleButton::kindFromName(kindText.trimmed());
        auto* button = new TitleButton(kind, this);
        button->setObjectName(QStringLiteral("标题按钮_%1").arg(++number));
        // Each button keeps its own number: "menu,close" gives the menu 1 and close 2.
        connect(button, &QAbstractButton::clicked, this, [this, button, number] {
            switch (button->kind()) {
            case TitleButton::Kind::Minimize:
                showMinimized();
                break;
            case TitleButton::Kind::Maximize:
                isMaximized() ? showNormal() : showMaximized();
                break;
            case TitleButton::Kind::Menu:
            case TitleButton::Kind::Close:
                break;
            }
            // Reported for every kind, after minimise or maximise has acted.
            Q_EMIT titleButtonClicked(number);
        });
        button->show();
        m_buttons.append(button);
    }
    placeTitleButtons();
}

void SkinnedWindow::setTitleBarHeight(int height)
{
    m_titleBarHeight = height;
    placeTitleButtons();
    update();
}

void SkinnedWindow::setHeaderHeight(int height)
{
    m_headerHeight = height;
    update();
}

void SkinnedWindow::setCaptionVisible(bool visible)
{
    m_captionVisible = visible;
    update();
}

QAbstractButton* SkinnedWindow::titleButton(int number) const
{
    if (number < 1 || number > m_buttons.size())
        return nullptr;
    return m_buttons[number - 1].data();
}

void SkinnedWindow::placeTitleButtons()
{
    // Laid out from the right edge leftwards with no gap: a width of 400 with three buttons puts
    // them at x 358, 322 and 286, and a title bar of 40 gives y 6. A deleted button still takes
    // its slot.
    int x = width() - kButtonMargin;
    const int y = qMax(0, (m_titleBarHeight - kButtonHeight) / 2);
    for (auto it = m_buttons.crbegin(); it != m_buttons.crend(); ++it) {
        x -= kButtonWidth;
        if (*it)
            (*it)->setGeometry(x, y, kButtonWidth, kButtonHeight);
    }
}

void SkinnedWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBodyColor);
    painter.fillRect(QRect(0, 0, width(), m_titleBarHeight), kTitleBarColor);
    // The header band is painted only where it reaches below the title bar.
    if (m_headerHeight > m_titleBarHeight)
        painter.fillRect(QRect(0, m_titleBarHeight, width(), m_headerHeight - m_titleBarHeight), kHeaderColor);
    if (m_captionVisible && !windowTitle().isEmpty()) {
        painter.setPen(kCaptionColor);
        painter.setFont(font());
        painter.drawText(QRect(0, 0, width(), m_titleBarHeight), Qt::AlignCenter, windowTitle());
    }
    painter.setPen(kBorderColor);
    // Drawn last so it lies over the fills; the rectangle is shrunk by one so its right and bottom
    // lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SkinnedWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTitleButtons();
}

void SkinnedWindow::changeEvent(QEvent* event)
{
    // A new title repaints only the title bar, where the caption is drawn.
    if (event->type() == QEvent::WindowTitleChange)
        update(0, 0, width(), m_titleBarHeight);
    if (event->type() == QEvent::WindowStateChange) {
        for (const auto& button : m_buttons) {
            if (button)
                button->update();  // maximise shows restore while maximised
        }
    }
    QWidget::changeEvent(event);
}

Qt::Edges SkinnedWindow::edgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    // A maximised or non-resizable window has no grips; a corner gives two edges.
    if (!m_resizable || isMaximized())
        return edges;
    if (pos.x() < kEdgeGrip)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kEdgeGrip)
        edges |= Qt::RightEdge;
    if (pos.y() < kEdgeGrip)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kEdgeGrip)
        edges |= Qt::BottomEdge;
    return edges;
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    if (const Qt::Edges edges = edgesAt(pos); edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        return;
    }
    if ((pos.y() < m_titleBarHeight || m_movableByBody) && !isMaximized()) {
        // The window manager moves the window when it can; otherwise we follow the mouse.
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        m_dragging = true;
        // The grab point's offset from the frame's corner, which mouseMoveEvent subtracts so the
        // window keeps its place under the mouse.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    // Corners take the diagonal cursors before single edges take the straight ones.
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void SkinnedWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only in the title bar; the base handler is not called.
    if (event->button() == Qt::LeftButton && event->position().y() < m_titleBarHeight)
        Q_EMIT frameDoubleClicked();
}

void SkinnedWindow::keyPressEvent(QKeyEvent* event)
{
    // Reported before the base class handles the key.
    Q_EMIT frameKeyPressed(event->key());
    QWidget::keyPressEvent(event);
}

} // namespace korvane

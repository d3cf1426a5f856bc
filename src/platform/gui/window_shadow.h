#pragma once

#include <QColor>
#include <QWidget>

namespace korvane {

// The soft grey shadow around each of the program's own windows: a translucent, click-through,
// non-activating window of its own, `size` pixels larger than its owner on every side, painted
// with `size` rounded rings whose opacity rises towards the owner (100 / size per ring). The
// owner's own rectangle is never painted (and lies outside the shadow's window mask, so the
// shadow cannot darken its owner even where no compositor blends it). It follows the owner
// through an event filter: moves, size changes, showing; it hides while the owner is hidden,
// minimised or maximised. It is a child object of its owner and ends with it.
class WindowShadow final : public QWidget
{
    Q_OBJECT
public:
    WindowShadow(QWidget* owner, const QColor& color, int size);

    QColor color() const { return m_color; }
    int shadowSize() const { return m_size; }
    void setLook(const QColor& color, int size);

    // Places and repaints the shadow from the owner's state.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_owner;
    QColor m_color;
    int m_size;
};

// attachWindowShadow: gives the window its shadow (colour 0x606060, size 5 by every caller).
// A second call reuses the shadow and only takes the new look. False for a null window.
bool attachWindowShadow(QWidget* window, const QColor& color = QColor(0x60, 0x60, 0x60), int size = 5);

// The shadow of a window, or null.
WindowShadow* windowShadowOf(const QWidget* window);

} // namespace korvane

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace korvane {

// The skinned frame of every window of the program: a frameless window whose title bar, caption
// and title-bar buttons it draws itself. Title-bar buttons are numbered from 1, left to right,
// and report their number (titleButtonClicked); the minimise and maximise buttons also act by
// themselves, the menu and close buttons only report. The window is dragged by its title bar
// and, when resizable, sized at its edges. Double clicks and key presses on the frame itself
// are reported too.
class SkinnedWindow final : public QWidget
{
    Q_OBJECT
    // Comma-separated kinds of the title-bar buttons, left to right: menu, minimize, maximize, close.
    Q_PROPERTY(QString titleButtons READ titleButtons WRITE setTitleButtons)
    Q_PROPERTY(int titleBarHeight READ titleBarHeight WRITE setTitleBarHeight)
    Q_PROPERTY(int headerHeight READ headerHeight WRITE setHeaderHeight)
    Q_PROPERTY(bool captionVisible READ isCaptionVisible WRITE setCaptionVisible)
    Q_PROPERTY(bool resizable READ isResizable WRITE setResizable)
    // Dragged by any part of its body, not only by the title bar (small windows without one).
    Q_PROPERTY(bool movableByBody READ isMovableByBody WRITE setMovableByBody)

public:
    explicit SkinnedWindow(QWidget* parent = nullptr);

    QString titleButtons() const { return m_titleButtons; }
    void setTitleButtons(const QString& kinds);
    int titleBarHeight() const { return m_titleBarHeight; }
    void setTitleBarHeight(int height);
    // The band under the title bar (navigation rows) painted in the header colour.
    int headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(int height);
    bool isCaptionVisible() const { return m_captionVisible; }
    void setCaptionVisible(bool visible);
    bool isResizable() const { return m_resizable; }
    void setResizable(bool resizable) { m_resizable = resizable; }
    bool isMovableByBody() const { return m_movableByBody; }
    void setMovableByBody(bool movable) { m_movableByBody = movable; }

    // The title-bar button with that number (from 1), or null.
    QAbstractButton* titleButton(int number) const;

Q_SIGNALS:
    void titleButtonClicked(int number);
    void frameDoubleClicked();
    void frameKeyPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Qt::Edges edgesAt(const QPoint& pos) const;
    void placeTitleButtons();

    QString m_titleButtons;
    QList<QPointer<QAbstractButton>> m_buttons;
    int m_titleBarHeight = 40;
    int m_headerHeight = 0;
    bool m_captionVisible = true;
    bool m_resizable = false;
    bool m_movableByBody = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace korvane

#pragma once

#include <QAbstractButton>

namespace korvane {

// A button of a skinned title bar, drawn as its built-in picture (":/icons/close.png", ...);
// the maximise button shows the restore picture while its window is maximised.
class TitleButton final : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Menu, Minimize, Maximize, Close };
    static Kind kindFromName(const QString& name);
    static QString iconName(Kind kind);
    static QString iconPath(const QString& name);

    TitleButton(Kind kind, QWidget* parent);
    Kind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kind m_kind;
    bool m_hovered = false;
};

} // namespace korvane

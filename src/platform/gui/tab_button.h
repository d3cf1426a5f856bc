#pragma once

#include <QAbstractButton>
#include <QColor>

namespace korvane {

// A skinned tab button: selected, it is filled in the accent colour with white text
// (0xFFFFFF); not selected, its text is 0x606060 on the header. Clicking does not change the
// selection; the window decides.
class TabButton final : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)

public:
    explicit TabButton(QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};

} // namespace korvane

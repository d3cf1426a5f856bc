#include "platform/gui/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace korvane {

namespace {

int runMessageBox(QWidget* owner, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Information, caption.isEmpty() ? QStringLiteral("信息：") : caption, text, buttons,
                    owner);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("取消"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

} // namespace

void showMessage(QWidget* owner, const QString& text, const QString& caption)
{
    runMessageBox(owner, text, caption, QMessageBox::Ok);
}

bool askQuestion(QWidget* owner, const QString& text, const QString& caption)
{
    return runMessageBox(owner, text, caption, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace korvane

#include "platform/gui/message_box.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <string>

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

void tellUser(std::string_view programName, const QString& text, const QString& caption)
{
    std::fprintf(stderr, "%s: %s\n", std::string(programName).c_str(), text.toUtf8().constData());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        showMessage(nullptr, text, caption);
}

} // namespace korvane

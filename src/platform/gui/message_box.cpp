/*
 * Builds every message box from one set-up: Chinese labels for OK and Cancel, plain text,
 * application modality, and "信息：" as the caption when none is given. showMessage and askQuestion
 * share runMessageBox; askBetween relabels Yes and No as its two answers and maps the result to 1,
 * 2 or 0; tellUser writes to standard error before any box.
 */
#include "platform/gui/message_box.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <string>

namespace korvane {

namespace {

void setUpMessageBox(QMessageBox& box)
{
    // Guarded because only the buttons asked for exist; askBetween's box has no Ok button.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("确定"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("取消"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
}

int runMessageBox(QWidget* owner, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Information, caption.isEmpty() ? QStringLiteral("信息：") : caption, text, buttons,
                    owner);
    setUpMessageBox(box);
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

int askBetween(QWidget* owner, const QString& text, const QString& first, const QString& second, int preferred,
               const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? QStringLiteral("信息：") : caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    setUpMessageBox(box);
    box.button(QMessageBox::Yes)->setText(first);
    box.button(QMessageBox::No)->setText(second);
    // Any preferred value other than 2 makes the first answer the default.
    box.setDefaultButton(preferred == 2 ? QMessageBox::No : QMessageBox::Yes);
    // Escape gives Cancel, which the default branch below turns into 0.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return 1;
    case QMessageBox::No:
        return 2;
    default:
        return 0;
    }
}

void tellUser(std::string_view programName, const QString& text, const QString& caption)
{
    // Flushed at once so the text appears even if the program ends right after.
    std::fprintf(stderr, "%s: %s\n", std::string(programName).c_str(), text.toUtf8().constData());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        showMessage(nullptr, text, caption);
}

} // namespace korvane

#pragma once

#include <QString>

#include <string_view>

class QWidget;

namespace korvane {

// The program's message boxes: caption "信息：" unless another is given, the text shown as it is
// (plain text, never markup), the buttons 确定 (and 取消), owned by the window named at each use,
// modal. The one nested event loop the user-interface thread runs.

// A message with OK alone.
void showMessage(QWidget* owner, const QString& text, const QString& caption = {});

// A question with OK and Cancel: true for OK.
bool askQuestion(QWidget* owner, const QString& text, const QString& caption = {});

// A question with two answers and 取消, as the buttons Yes (the first answer) and No (the second)
// carrying the answers' texts: 1 or 2 for the answer chosen, 0 for 取消 or a box closed otherwise.
// `preferred` (1 or 2) is the default button.
int askBetween(QWidget* owner, const QString& text, const QString& first, const QString& second, int preferred,
               const QString& caption = {});

// What the user must know when a program cannot start or go on, also when it was started from
// the desktop's menu without a terminal: on standard error after the program's name, and in a
// message box (no owner) where there is a screen to show it on. Offscreen and on the minimal
// platform nobody could answer a box, so there is none.
void tellUser(std::string_view programName, const QString& text, const QString& caption);

} // namespace korvane

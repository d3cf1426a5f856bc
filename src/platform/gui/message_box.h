#pragma once

#include <QString>

class QWidget;

namespace korvane {

// The program's message boxes: caption "信息：" unless another is given, the buttons 确定 (and
// 取消), owned by the window named at each use, modal. The one nested event loop the
// user-interface thread runs.

// A message with OK alone.
void showMessage(QWidget* owner, const QString& text, const QString& caption = {});

// A question with OK and Cancel: true for OK.
bool askQuestion(QWidget* owner, const QString& text, const QString& caption = {});

} // namespace korvane

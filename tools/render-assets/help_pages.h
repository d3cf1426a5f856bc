#pragma once

// The pages of the match-type help picture that the settings window shows
// over its pages (849 x 424): one page for each match kind, in the order of
// the match-type combo (模糊匹配, 相似匹配, 精准匹配), each with what the kind
// does and a keyword with messages that match and messages that do not.

#include <QImage>
#include <QList>
#include <QString>

namespace korvane {

inline constexpr int kHelpPageWidth = 849;
inline constexpr int kHelpPageHeight = 424;

// family: a Chinese font family with a regular and a bold face loaded.
QList<QImage> matchHelpPages(const QString& family);

} // namespace korvane

#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace korvane {

// The one pair of conversions between the logic's GBK texts and Qt's strings. A character that
// GBK cannot hold (an emoji, say) becomes '?': the text is never dropped.
QString qtText(std::string_view gbkText);
std::string gbkText(const QString& text);

} // namespace korvane

/*
 * Converts between GBK byte strings and QString through UTF-16 with the shared code-page helpers.
 */
#include "platform/qt_text.h"

#include "common/text.h"

namespace korvane {

QString qtText(std::string_view gbkText)
{
    return QString::fromStdU16String(wideFromMultiByte(gbkText, kCodePageGbk));
}

std::string gbkText(const QString& text)
{
    return multiByteFromWide(text.toStdU16String(), kCodePageGbk);
}

} // namespace korvane

#include "platform/gui/qt_text.h"

#include "common/text.h"

#include <QTextDocument>

namespace korvane {

QString qtText(std::string_view gbkText)
{
    return QString::fromStdU16String(wideFromMultiByte(gbkText, kCodePageGbk));
}

std::string gbkText(const QString& text)
{
    return multiByteFromWide(text.toStdU16String(), kCodePageGbk);
}

QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace korvane

#include "platform/gui/qt_text.h"

#include "common/text.h"

#include <QTextDocument>
#include <QUrl>

namespace korvane {

QString qtText(std::string_view gbkText)
{
    return QString::fromStdU16String(wideFromMultiByte(gbkText, kCodePageGbk));
}

std::string gbkText(const QString& text)
{
    return multiByteFromWide(text.toStdU16String(), kCodePageGbk);
}

std::string addressText(const QUrl& address)
{
    return gbkText(address.toString(QUrl::FullyEncoded));
}

QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace korvane

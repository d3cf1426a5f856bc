/*
 * Converts text between the logic's GBK strings and Qt's UTF-16 strings through the converters of
 * common/text. gbkFromWide also lists each character GBK could not hold, with the position of its
 * '?'; checkedGbkText reports that list and qtTextKeeping puts those characters back.
 */
#include "platform/gui/qt_text.h"

#include "common/text.h"

#include <QTextDocument>
#include <QUrl>

#include <utility>
#include <vector>

namespace korvane {

QString qtText(std::string_view gbkText)
{
    return QString::fromStdU16String(wideFromMultiByte(gbkText, kCodePageGbk));
}

std::string gbkText(const QString& text)
{
    return multiByteFromWide(text.toStdU16String(), kCodePageGbk);
}

CheckedGbkText checkedGbkText(const QString& text)
{
    GbkConversion converted = gbkFromWide(text.toStdU16String());
    // Only the first unheld character is reported, and 0 means there was none.
    const char32_t unheld = converted.unheld.empty() ? 0 : codePoint(converted.unheld.front().character);
    return {std::move(converted.text), unheld};
}

QString qtTextKeeping(std::string_view gbkText, const QString& typed)
{
    QString shown = qtText(gbkText);
    const GbkConversion typedGbk = gbkFromWide(typed.toStdU16String());
    if (typedGbk.unheld.empty())
        return shown;
    // What each "?" of the typed text's GBK form stands for, in order ("?" is never the second
    // byte of a GBK character).
    std::vector<QString> marks;
    auto unheld = typedGbk.unheld.begin();
    for (size_t i = 0; i < typedGbk.text.size(); ++i) {
        if (typedGbk.text[i] != '?')
            continue;
        if (unheld != typedGbk.unheld.end() && unheld->at == i)
            marks.push_back(QString::fromStdU16String((unheld++)->character));
        else
            marks.push_back(QStringLiteral("?"));
    }
    QString result;
    result.reserve(shown.size());
    size_t next = 0;
    // Any '?' beyond the marks stays as it is.
    for (const QChar character : shown) {
        if (character == QLatin1Char('?') && next < marks.size())
            result += marks[next++];
        else
            result += character;
    }
    return result;
}

std::string addressText(const QUrl& address)
{
    return gbkText(address.toString(QUrl::FullyEncoded));
}

QString plainToolTip(const QString& text)
{
    // An empty text stays empty, which leaves the widget with no tooltip.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace korvane

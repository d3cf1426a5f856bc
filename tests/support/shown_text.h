#pragma once

#include <QString>
#include <QTextDocument>

namespace korvane::testing {

// What Qt shows of a text given in that format (a label's or message box's textFormat, or
// Qt::AutoText for a tooltip): a text read as rich text shows what its markup renders to.
inline QString shownText(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace korvane::testing

#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>

namespace korvane {

// Qt's PDF writer maps each glyph back to the lowest code point that the
// font maps to it. Chinese fonts map the Kangxi radicals (U+2F00...) and the
// CJK radicals supplement (U+2E80...) to the glyphs of ordinary characters,
// so copying or searching the manual would give radicals: "⽤⼾" for "用户".
// This sets every such entry of the PDF's text maps back to the character of
// `text` that `font` draws with the same glyph. The maps are plain text in the
// file and each entry keeps its length, so no offset of the file moves.
QByteArray mendRadicalsInTextMaps(const QByteArray& pdf, const QRawFont& font, const QString& text);

} // namespace korvane

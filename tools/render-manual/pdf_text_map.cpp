/*
 * Rewrites radical code points in a PDF's text maps to the characters they stand for.
 * radicalReplacements pairs each radical with the text character drawn by the same glyph.
 * mendRadicalsInTextMaps then walks every begincmap...endcmap block line by line and overwrites
 * matching target tokens in place, four hex digits for four.
 */
#include "pdf_text_map.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace korvane {

namespace {

constexpr char32_t kFirstRadical = 0x2E80;
constexpr char32_t kLastRadical = 0x2FDF;

quint32 glyphOf(const QRawFont& font, char32_t codePoint)
{
    // A code point that does not give exactly one glyph yields 0, which the callers treat as no
    // glyph.
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&codePoint, 1));
    return glyphs.size() == 1 ? glyphs.first() : 0;
}

// Radical code point -> the character of the text drawn with its glyph.
QHash<char32_t, char32_t> radicalReplacements(const QRawFont& font, const QString& text)
{
    QHash<quint32, char32_t> characterOfGlyph;
    for (const char32_t c : text.toUcs4()) {
        // Characters beyond U+FFFF would not fit in four hex digits. Radicals are skipped so that
        // none maps to itself. When two characters share a glyph, the later one overwrites the
        // earlier.
        if (c > 0xFFFF || (c >= kFirstRadical && c <= kLastRadical))
            continue;
        if (const quint32 glyph = glyphOf(font, c))
            characterOfGlyph.insert(glyph, c);
    }
    QHash<char32_t, char32_t> replacements;
    for (char32_t r = kFirstRadical; r <= kLastRadical; ++r) {
        const quint32 glyph = glyphOf(font, r);
        if (glyph && characterOfGlyph.contains(glyph))
            replacements.insert(r, characterOfGlyph.value(glyph));
    }
    return replacements;
}

} // namespace

QByteArray mendRadicalsInTextMaps(const QByteArray& pdf, const QRawFont& font, const QString& text)
{
    const QHash<char32_t, char32_t> replacements = radicalReplacements(font, text);
    QByteArray out = pdf;
    // The entries of a "bfrange" line are "<first> <last> <target>" or "<first> <last> [<target> ...]",
    // those of a "bfchar" line "<code> <target>": only targets are characters.
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    qsizetype from = 0;
    while (true) {
        const qsizetype begin = out.indexOf("begincmap", from);
        const qsizetype end = begin < 0 ? -1 : out.indexOf("endcmap", begin);
        // Stops when there is no further block, or when the last block has no endcmap.
        if (end < 0)
            break;
        int sourceTokens = 0;
        qsizetype lineStart = begin;
        while (lineStart < end) {
            qsizetype lineEnd = out.indexOf('\n', lineStart);
            if (lineEnd < 0 || lineEnd > end)
                lineEnd = end;
            const QString line = QString::fromLatin1(out.mid(lineStart, lineEnd - lineStart));
            // A count line such as "2 beginbfrange" tells how many leading tokens of the entry
            // lines after it are source codes.
            if (line.endsWith(QLatin1String("beginbfrange")))
                sourceTokens = 2;
            else if (line.endsWith(QLatin1String("beginbfchar")))
                sourceTokens = 1;
            else if (line.startsWith(QLatin1Char('<')) && sourceTokens > 0) {
                int index = 0;
                for (auto it = token.globalMatch(line); it.hasNext(); ++index) {
                    const QRegularExpressionMatch match = it.next();
                    const char32_t code = match.captured(1).toUInt(nullptr, 16);
                    // Source codes are glyph codes, not characters, so only tokens from index
                    // sourceTokens on are replaced.
                    if (index < sourceTokens || !replacements.contains(code))
                        continue;
                    const QByteArray mended =
                        QByteArray::number(replacements.value(code), 16).toUpper().rightJustified(4, '0');
                    // If the glyph of U+2F64 also draws 用, a target <2F64> becomes <7528>. The
                    // value is upper-cased and padded to four digits, so no byte moves.
                    out.replace(lineStart + match.capturedStart(1), 4, mended);
                }
            }
            lineStart = lineEnd + 1;
        }
        from = end;
    }
    return out;
}

} // namespace korvane

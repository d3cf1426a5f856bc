/*
 * Draws each emoji table entry as a square picture from a colour emoji font. glyph checks that
 * every code point is in the font and that the text shapes into exactly one glyph, draws it on a
 * large transparent canvas and crops to the pixels with any alpha. picture scales that crop into
 * the middle of a white square, mirrors it if asked, and fits an optional overlay glyph into the
 * lower right. glyph and picture draw with the font set by loadFont. emojiContactSheet then lays
 * the finished pictures out in a labelled grid.
 */
#include "emoji_pictures.h"

#include "fonts.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

namespace korvane {

namespace {

// The emoji fills this square in the middle of the picture.
constexpr int kContentSize = 84;
// Noto Color Emoji holds one bitmap strike of 109 pixels per em; drawing at
// that size copies the bitmaps without a first, rough scaling.
constexpr int kStrikePixelSize = 109;
// An overlay is fitted into this square at the lower right.
constexpr int kOverlaySize = 46;

bool isJoinerOrSelector(char32_t c)
{
    // Zero width joiner and the two variation selectors are exempt from the per-code-point font
    // check; they only steer shaping.
    return c == 0x200D || c == 0xFE0F || c == 0xFE0E;
}

QRect visibleRect(const QImage& image)
{
    // Bounds start empty; if no pixel has alpha, right stays -1 and a null rectangle comes back.
    // Pixels are read as 32-bit QRgb, which fits the ARGB32 canvas glyph passes in.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Built from two corners, so the rectangle includes both: pixels from x 10 to x 20 give width
    // 11.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage fitted(const QImage& image, int size)
{
    // Keeps the aspect ratio and also enlarges small crops: 120 x 80 fitted to 84 gives 84 x 56.
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

bool EmojiPainter::loadFont(const QString& fontFile, QString& error)
{
    const QString family = loadFontFamily(fontFile, error);
    if (family.isEmpty())
        return false;
    m_font = QFont(family);
    m_font.setPixelSize(kStrikePixelSize);
    // A code point the font lacks must fail, not come from another font.
    m_font.setStyleStrategy(QFont::NoFontMerging);
    return true;
}

QImage EmojiPainter::glyph(const QString& text, QString& error) const
{
    const QFontMetrics metrics(m_font);
    // Checked as UCS-4, so code points above U+FFFF are looked up whole, not as surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        if (!isJoinerOrSelector(c) && !metrics.inFontUcs4(c)) {
            // The code point is written in lowercase hex, padded to at least four digits.
            error = QStringLiteral("the emoji font has no U+%1").arg(uint(c), 4, 16, QLatin1Char('0'));
            return {};
        }
    }
    // A sequence joined by U+200D must shape into one picture, else the font
    // would show its parts side by side.
    QTextLayout layout(text, m_font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Glyphs are counted across all runs, so a sequence split into runs is caught as well.
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    if (glyphs != 1) {
        error = QStringLiteral("%1 shapes into %2 glyphs").arg(text).arg(glyphs);
        return {};
    }

    // 2 x 109 + 64 = 282 pixels square, well above the strike size, so a centred glyph is not cut
    // off. The premultiplied alpha format keeps untouched pixels at alpha 0 for visibleRect.
    QImage canvas(2 * kStrikePixelSize + 64, 2 * kStrikePixelSize + 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setFont(m_font);
    painter.drawText(canvas.rect(), Qt::AlignCenter, text);
    painter.end();

    const QRect visible = visibleRect(canvas);
    if (visible.isEmpty()) {
        error = QStringLiteral("%1 draws nothing").arg(text);
        return {};
    }
    return canvas.copy(visible);
}

QImage EmojiPainter::picture(const EmojiEntry& entry, QString& error) const
{
    QImage main = glyph(entry.sequence, error);
    if (main.isNull())
        return {};
    // Flipped left to right before fitting; the overlay is never mirrored.
    if (entry.mirror)
        main = main.mirrored(true, false);

    // RGB32 on white: the finished picture has no transparency.
    QImage picture(kEmojiPictureSize, kEmojiPictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage body = fitted(main, kContentSize);
    // Centred: an 84 x 56 body lands at (6, 20) in a 96 picture.
    painter.drawImage((kEmojiPictureSize - body.width()) / 2, (kEmojiPictureSize - body.height()) / 2, body);
    if (!entry.overlay.isEmpty()) {
        // If the overlay fails, the whole picture is dropped and error tells why.
        const QImage extra = glyph(entry.overlay, error);
        if (extra.isNull())
            return {};
        const QImage small = fitted(extra, kOverlaySize);
        // Inset 2 pixels from the right and bottom edges: a 46 x 46 overlay lands at (48, 48).
        painter.drawImage(kEmojiPictureSize - small.width() - 2, kEmojiPictureSize - small.height() - 2,
                          small);
    }
    painter.end();
    return picture;
}

QImage emojiContactSheet(const QList<EmojiEntry>& entries, const QList<QImage>& pictures,
                         const QFont& labelFont)
{
    constexpr int columns = 10;
    constexpr int cellWidth = 120;
    constexpr int cellHeight = kEmojiPictureSize + 36;
    constexpr int padding = 12;
    // Rows rounded up: 23 pictures need 3 rows.
    const int rows = int((pictures.size() + columns - 1) / columns);

    // Example: 10 columns x 120 + 2 x 12 = 1224 pixels wide.
    QImage sheet(columns * cellWidth + 2 * padding, rows * cellHeight + 2 * padding, QImage::Format_RGB32);
    sheet.fill(QColor(0xF2, 0xF2, 0xF2));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(labelFont);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const int x = padding + int(i % columns) * cellWidth;
        const int y = padding + int(i / columns) * cellHeight;
        // The frame is one pixel larger than the picture, which is drawn at its top left plus (1,
        // 1), inside the frame line.
        const QRect frame(x + (cellWidth - kEmojiPictureSize) / 2 - 1, y + 3, kEmojiPictureSize + 1,
                          kEmojiPictureSize + 1);
        painter.setPen(QColor(0xD0, 0xD0, 0xD0));
        painter.drawRect(frame);
        painter.drawImage(frame.topLeft() + QPoint(1, 1), pictures[i]);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        // entries is indexed with the picture's index, so it must hold at least as many items as
        // pictures; number 7 shows as "07" before its code.
        const QString label = QStringLiteral("%1 %2").arg(entries[i].number, 2, 10, QLatin1Char('0')).arg(entries[i].code);
        painter.drawText(QRect(x, y + kEmojiPictureSize + 6, cellWidth, cellHeight - kEmojiPictureSize - 6),
                         Qt::AlignHCenter | Qt::AlignTop, label);
    }
    painter.end();
    return sheet;
}

} // namespace korvane

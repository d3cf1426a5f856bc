#pragma once

// Emoji pictures drawn from a colour emoji font: every picture is 96 x 96 on
// white, the glyph cropped to its visible pixels and fitted into the middle.

#include "emoji_table.h"

#include <QFont>
#include <QImage>

namespace korvane {

inline constexpr int kEmojiPictureSize = 96;

class EmojiPainter final
{
public:
    // Loads the colour emoji font file; false with error when it has no family.
    bool loadFont(const QString& fontFile, QString& error);

    // The picture of one entry, or a null image with error when the font
    // lacks a code point or does not shape the sequence into one glyph.
    QImage picture(const EmojiEntry& entry, QString& error) const;

private:
    // The glyph of text drawn at the font's own bitmap size, cropped to its
    // visible pixels, on a transparent background.
    QImage glyph(const QString& text, QString& error) const;

    QFont m_font;
};

// All pictures in rows of ten, each with its number and code below it.
QImage emojiContactSheet(const QList<EmojiEntry>& entries, const QList<QImage>& pictures,
                         const QFont& labelFont);

} // namespace korvane

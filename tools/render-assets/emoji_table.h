#pragma once

// The emoji table of resources/emoji/emoji.tsv: for every emoji code, in
// code order, the Unicode emoji whose picture stands for it.

#include <QList>
#include <QString>

namespace korvane {

struct EmojiEntry {
    int number = 0;    // 1-based position of the code
    QString code;      // for example "[微笑]"
    QString sequence;  // the emoji as text
    QString overlay;   // a second emoji drawn small at the lower right, or empty
    bool mirror = false;
};

// Reads the table. Lines starting with '#' and empty lines are skipped; every
// other line must hold number, code, code points and options, separated by
// tabs, with the numbers running 1, 2, 3, ... On failure returns false and
// says why in error.
bool readEmojiTable(const QString& path, QList<EmojiEntry>& entries, QString& error);

} // namespace korvane

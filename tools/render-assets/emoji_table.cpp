/*
 * Reads the tab-separated emoji table into EmojiEntry records, stopping at the first bad line with
 * an error that names the path and line number; parseCodePoints turns hex fields into text for
 * both the sequence and an overlay option.
 */
#include "emoji_table.h"

#include <QFile>

namespace korvane {

namespace {

// "1F635 200D 1F4AB" (or joined by '+') as text.
bool parseCodePoints(const QString& field, QString& text)
{
    text.clear();
    // '+' is turned into a space before splitting, so "1F635+200D 1F4AB" works, and runs of spaces
    // give no empty parts.
    const QStringList parts = QString(field).replace(u'+', u' ').split(u' ', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const uint cp = part.toUInt(&ok, 16);
        // Non-hex text, zero and values above U+10FFFF are refused.
        if (!ok || cp == 0 || cp > 0x10FFFF)
            return false;
        const char32_t c = cp;
        text += QString::fromUcs4(&c, 1);
    }
    // A field of only separators gives no text and fails.
    return !text.isEmpty();
}

} // namespace

bool readEmojiTable(const QString& path, QList<EmojiEntry>& entries, QString& error)
{
    // Cleared first; on failure entries keeps the lines read before the bad one.
    entries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        // Counts every line, including skipped ones, so error messages point at the real line of
        // the file.
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto fail = [&](const QString& why) {
            error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(why);
            return false;
        };
        const QStringList fields = line.split(u'\t');
        // Fields beyond the fourth are ignored.
        if (fields.size() < 4)
            return fail(QStringLiteral("expected number, code, code points and options"));
        EmojiEntry entry;
        bool ok = false;
        entry.number = fields[0].toInt(&ok);
        if (!ok || entry.number != entries.size() + 1)
            return fail(QStringLiteral("numbers must run 1, 2, 3, ..."));
        entry.code = fields[1];
        if (entry.code.isEmpty())
            return fail(QStringLiteral("empty code"));
        if (!parseCodePoints(fields[2], entry.sequence))
            return fail(QStringLiteral("bad code points"));
        const QString options = fields[3];
        // Options must match exactly; after "overlay:" the remaining text from index 8 is read as
        // code points.
        if (options == u"mirror") {
            entry.mirror = true;
        } else if (options.startsWith(u"overlay:")) {
            if (!parseCodePoints(options.mid(8), entry.overlay))
                return fail(QStringLiteral("bad overlay code points"));
        } else if (options != u"-") {
            return fail(QStringLiteral("unknown option %1").arg(options));
        }
        entries.append(entry);
    }
    // A file of only comments and blank lines fails too.
    if (entries.isEmpty()) {
        error = QStringLiteral("%1: no entries").arg(path);
        return false;
    }
    return true;
}

} // namespace korvane

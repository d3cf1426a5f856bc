/*
 * Registers a font file with Qt's application font database and picks one of its families,
 * preferring one whose name ends in " SC".
 */
#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace korvane {

QString loadFontFamily(const QString& fontFile, QString& error)
{
    const int id = QFontDatabase::addApplicationFont(fontFile);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // addApplicationFont gives -1 when the file cannot be loaded, and the family list is then
    // empty.
    if (id < 0 || families.isEmpty()) {
        error = QStringLiteral("cannot load the font %1").arg(fontFile);
        return {};
    }
    for (const QString& family : families) {
        if (family.endsWith(QLatin1String(" SC")))
            return family;
    }
    return families.first();
}

} // namespace korvane

#pragma once

#include <QString>

namespace korvane {

// Adds a font file to the application's fonts and returns its family; from a
// collection of several families the simplified Chinese one ("... SC") is
// preferred. Empty with error when the file cannot be loaded.
QString loadFontFamily(const QString& fontFile, QString& error);

} // namespace korvane

#pragma once

namespace korvane {

// Qt's own texts (file dialogs, the context menus of text boxes, the standard buttons) in Chinese
// whatever the desktop's locale, since the whole interface is Chinese: qtbase's zh_CN translation
// from Qt's translations folder (Debian's qt6-translations-l10n), installed on the application
// once. False when it cannot be loaded; Qt's texts then stay English.
bool installChineseQtTranslation();

} // namespace korvane

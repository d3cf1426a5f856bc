/*
 * Loads qtbase_zh_CN from Qt's translations folder and installs it on the application; a static
 * QPointer remembers the translator, so later calls return true at once while it lives.
 */
#include "platform/gui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace korvane {

bool installChineseQtTranslation()
{
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = translator.release();  // owned by the application
    return true;
}

} // namespace korvane

#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace xiema::ui {

bool InstallChineseTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    // qtbase holds the texts of the widgets and dialogs the program uses.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace xiema::ui

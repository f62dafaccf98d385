#include "settings.h"

#include "shipped_files.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace xiema {

QStringList SettingsFiles()
{
    QStringList files;
    files << QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, QStringLiteral("xiema/xiema.ini"));
    files << ShippedFileCandidates(QStringLiteral("xiema.ini"));
    return files;
}

QString DefaultDealerPassword()
{
    for (const QString &file : SettingsFiles()) {
        if (!QFileInfo::exists(file))
            continue;
        const QSettings settings(file, QSettings::IniFormat);
        const QVariant value = settings.value(QStringLiteral("dealer/DefaultDealerPassword"));
        if (value.isValid())
            return value.toString();
    }
    return {};
}

} // namespace xiema

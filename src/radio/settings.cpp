#include "radio/settings.h"

#include "radio/shipped_files.h"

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
    return SettingValue(QStringLiteral("dealer/DefaultDealerPassword"));
}

QString SettingValue(const QString &key)
{
    for (const QString &file : SettingsFiles()) {
        if (!QFileInfo::exists(file))
            continue;
        const QSettings settings(file, QSettings::IniFormat);
        const QVariant value = settings.value(key);
        if (value.isValid())
            return value.toString();
    }
    return {};
}

QString StateFile()
{
    const QString overridden = qEnvironmentVariable("XIEMA_STATE_FILE");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/xiema/state.ini");
}

QString RememberedValue(const QString &key)
{
    return QSettings(StateFile(), QSettings::IniFormat).value(key).toString();
}

void Remember(const QString &key, const QString &value)
{
    QSettings settings(StateFile(), QSettings::IniFormat);
    settings.setValue(key, value);
}

WaitMode ConfiguredWaits()
{
    const QString value = SettingValue(QStringLiteral("link/waits")).trimmed();
    return value.compare(QLatin1String("reply"), Qt::CaseInsensitive) == 0 ? WaitMode::Reply : WaitMode::Fixed;
}

} // namespace xiema

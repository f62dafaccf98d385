#include "radio/settings.h"

#include <QSettings>

namespace xiema {

QString DefaultDealerPassword(const SettingsValues &settings)
{
    return settings.value(QStringLiteral("dealer/DefaultDealerPassword"));
}

WaitMode ConfiguredWaits(const SettingsValues &settings)
{
    const QString value = settings.value(QStringLiteral("link/waits")).trimmed();
    return value.compare(QLatin1String("reply"), Qt::CaseInsensitive) == 0 ? WaitMode::Reply : WaitMode::Fixed;
}

QString RememberedState::value(const QString &key) const
{
    if (file_.isEmpty())
        return {};
    return QSettings(file_, QSettings::IniFormat).value(key).toString();
}

void RememberedState::remember(const QString &key, const QString &value) const
{
    if (file_.isEmpty())
        return;
    QSettings settings(file_, QSettings::IniFormat);
    settings.setValue(key, value);
}

} // namespace xiema

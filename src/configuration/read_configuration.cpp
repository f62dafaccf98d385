#include "configuration/read_configuration.h"

#include <QDir>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace xiema {

namespace {

QString VirtualFolder()
{
#ifdef Q_OS_WIN
    return {};
#else
    const QString overridden = qEnvironmentVariable("XIEMA_VIRTUAL_DIR");
    if (!overridden.isEmpty())
        return overridden;
    // Without a runtime folder (root on a console), a per-user folder in /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/xiema-radio");
    return QDir::tempPath() + QStringLiteral("/xiema-radio-%1").arg(::getuid());
#endif
}

} // namespace

PortListing ReadPortListing()
{
    return {VirtualFolder(), !qEnvironmentVariableIsSet("XIEMA_NO_MACHINE_PORTS")};
}

Configuration ReadConfiguration()
{
    Configuration configuration;
    configuration.ports = ReadPortListing();
    return configuration;
}

} // namespace xiema

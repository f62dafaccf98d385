// Arbitrary bytes as a fleet profile file: read and judged, every problem in both languages.
#include "fleet/fleet_profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profile.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const xiema::FleetProfileRead read = xiema::LoadFleetProfile(path);
    for (const xiema::PlanProblem &p : read.problems) {
        if (p.what.zh.isEmpty() || p.what.en.isEmpty())
            __builtin_trap();
    }
    return 0;
}

#include "radio/private_file.h"

#include <QFile>

namespace xiema {

bool RestrictToOwner(QFile &file)
{
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace xiema

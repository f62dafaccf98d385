#include "radio/port_remedy.h"

namespace xiema {

Message PermissionDeniedLine()
{
    return {QStringLiteral("当前用户没有使用该串口的权限:装有 xiema 软件包时,请重新插入数据线(软件包的 udev "
                           "规则让桌面用户使用编程线);从源码构建时,请运行 sudo adduser $USER dialout,然后重新登录。"),
            QStringLiteral("permission denied: this user lacks access to the port; with the xiema package "
                           "installed, plug the cable in again (its udev rule gives the desktop's user access "
                           "to programming cables); built from source, run `sudo adduser $USER dialout`, then "
                           "log in again")};
}

} // namespace xiema

// Windows refuses a COM port that another program holds open, and one whose driver does not let
// this user in; there is no group to join.
#include "radio/port_remedy.h"

namespace xiema {

Message PermissionDeniedLine()
{
    return {QStringLiteral("Windows 拒绝使用该串口:请关闭可能占用它的其他程序(另一个写码程序、串口调试工具等)后重试;"
                           "仍然不行时,请在设备管理器中检查编程线的驱动和端口号。"),
            QStringLiteral("permission denied: Windows refused the port; close any other program that may hold it "
                           "(another programming tool, a serial terminal) and try again; if that does not help, "
                           "check the programming cable's driver and COM number in Device Manager")};
}

} // namespace xiema

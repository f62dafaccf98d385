#pragma once
// The operator's messages, word for word as the radio dealers know them.
#include <QString>

namespace xiema::msg {

inline const QString AppTitle = QStringLiteral("写码");
inline const QString PortInUse = QStringLiteral("串口已经被使用!");
inline const QString LoginRefused = QStringLiteral("请检查串口与对讲机是否连接或者经销商密码错误!");
inline const QString FillAllFields = QStringLiteral("请先选择串口或者文本框不能为空!");
inline const QString FillPortAndPassword = QStringLiteral("请选择串口或者经销商密码不能为空!");
inline const QString DealerPasswordEmpty = QStringLiteral("经销商密码不能为空!");
inline const QString WriteOk = QStringLiteral("写入成功!");
inline const QString WriteFailed = QStringLiteral("写入失败!");
inline const QString ReadOk = QStringLiteral("读取成功!");
inline const QString ReadFailed = QStringLiteral("读取失败!");
inline const QString ChangeOk = QStringLiteral("修改成功!");
inline const QString ChangeFailed = QStringLiteral("修改失败!");
inline const QString DeviceLost = QStringLiteral("串口设备已断开");
// A named port that is not there: never called "in use".
inline const QString PortMissing = QStringLiteral("串口不存在");
// A fault of this program, told as such rather than as a port or radio problem.
inline const QString InternalError = QStringLiteral("程序内部错误,操作已停止,串口已关闭。");
inline const QString OctetRange = QStringLiteral("数值应在0~255");

} // namespace xiema::msg

#pragma once
// The operator's messages, word for word as the radio dealers know them, each one with its English.
#include "message/message.h"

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

// The messages above that operations show, with their English.
namespace xiema::said {

inline const Message PortInUse{msg::PortInUse, QStringLiteral("the port cannot be opened")};
inline const Message LoginRefused{msg::LoginRefused,
                                  QStringLiteral("login refused: check the cable and the dealer password")};
inline const Message FillAllFields{msg::FillAllFields, QStringLiteral("a port and every field are required")};
inline const Message FillPortAndPassword{msg::FillPortAndPassword,
                                         QStringLiteral("a port and the dealer password are required")};
inline const Message DealerPasswordEmpty{msg::DealerPasswordEmpty,
                                         QStringLiteral("the dealer passwords must not be empty")};
inline const Message WriteOk{msg::WriteOk, QStringLiteral("written and verified")};
inline const Message WriteFailed{msg::WriteFailed,
                                 QStringLiteral("write failed: not acknowledged, or the read-back differs")};
inline const Message ReadOk{msg::ReadOk, QStringLiteral("read")};
inline const Message ReadFailed{msg::ReadFailed, QStringLiteral("read failed: no full reply")};
inline const Message ChangeOk{msg::ChangeOk, QStringLiteral("dealer password changed")};
inline const Message ChangeFailed{msg::ChangeFailed, QStringLiteral("change failed")};
inline const Message DeviceLost{msg::DeviceLost, QStringLiteral("the port went away during the operation")};
inline const Message PortMissing{msg::PortMissing, QStringLiteral("the port does not exist")};
inline const Message InternalError{
    msg::InternalError, QStringLiteral("internal error of xiema: the operation stopped and the port was closed")};

} // namespace xiema::said

#include "link/win32_error.h"

#include <QString>
#include <windows.h>

namespace xiema {

std::string Win32ErrorText(unsigned long error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed() : QString();
    if (text)
        ::LocalFree(text);
    // A code the system has no text for still gives a line that carries its number.
    if (message.isEmpty())
        message = QStringLiteral("Windows error");
    return (message + QStringLiteral(" (error %1)").arg(error)).toStdString();
}

} // namespace xiema

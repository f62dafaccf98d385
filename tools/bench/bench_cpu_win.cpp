/*
 * Gives the process's CPU time on Windows, as kernel time plus user time.
 */
#include "bench_operations.h"

#include <windows.h>

namespace xiema {

double ProcessCpuMs()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME &t) {
        // A FILETIME holds 64 bits as two 32-bit halves.
        return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e4; // 100 ns ticks
}

} // namespace xiema

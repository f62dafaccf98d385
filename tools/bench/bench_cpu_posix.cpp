/*
 * Gives the process's CPU time on POSIX systems, from the kernel's resource usage counters.
 */
#include "bench_operations.h"

#include <sys/resource.h>

namespace xiema {

double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec))
           / 1000.0;
}

} // namespace xiema

// Tells every top-level window that the machine's devices changed, as Windows does when a USB
// serial adapter is plugged in or pulled out; wine announces nothing when a COM port is added to
// or taken from its prefix, so the smoke suite sends the news itself with this.
#include <cstdio>
#include <windows.h>
#include <dbt.h>

int main()
{
    DWORD_PTR answer = 0;
    const LRESULT sent = ::SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0,
                                               SMTO_ABORTIFHUNG, 5000, &answer);
    if (!sent) {
        std::printf("the broadcast of WM_DEVICECHANGE failed (error %lu)\n", ::GetLastError());
        return 1;
    }
    std::printf("WM_DEVICECHANGE (DBT_DEVNODES_CHANGED) sent to every top-level window\n");
    return 0;
}

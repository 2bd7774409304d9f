// Start of QuenmarkPro.exe. Until the application object exists the program only opens its
// log, records that it ran, and ends.
#include <windows.h>

#include "core/Log.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    WriteLog(L"Quenmark Pro started");
    return 0;
}

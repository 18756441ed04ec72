#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

// Whether a test built for Windows runs under Wine, whose Windows lacks a few things a real one
// has (the GB18030 code page, for one).
inline bool runsUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// The system calls of the simulated host whose failure, or whose answer, a test must be able to
// choose, as SQLite's os_unix.c keeps its own in aSyscall[]: the host makes each of them through this
// table, which holds the system's own. A test puts a stand-in of its own in an entry and the system's
// back after; the stand-ins live in the tests, and nothing in the product swaps an entry.
#pragma once

#include <pthread.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "simhost.h"

namespace simhost {

struct SystemCalls {
  // Starting a thread on the clock (clock.cpp): POSIX threads on every platform, mingw's on Windows.
  using StartThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  StartThread pthread_create = ::pthread_create;
#if defined(_WIN32)
  // Names in full, and whether the system takes one for a device (system_names.h): Windows versions
  // answer this one differently.
  using FullPathName = DWORD(WINAPI*)(LPCWSTR, DWORD, LPWSTR, LPWSTR*);
  FullPathName GetFullPathNameW = ::GetFullPathNameW;
  // Making the module's import address table writable, to point its clock imports at the host's.
  using Protect = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);
  Protect VirtualProtect = ::VirtualProtect;
  // The system's words for an error, in a buffer the system allocates and LocalFree gives back.
  using MessageText = DWORD(WINAPI*)(DWORD, LPCVOID, DWORD, DWORD, LPWSTR, DWORD, va_list*);
  MessageText FormatMessageW = ::FormatMessageW;
  using Free = HLOCAL(WINAPI*)(HLOCAL);
  Free LocalFree = ::LocalFree;
#endif
};

// The one table, in the host's library, for the host's own calls and for the programs built on it.
CORVANE_SIM_API SystemCalls& systemCalls();

}  // namespace simhost

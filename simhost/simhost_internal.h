// Between the simulated host's own files.
#pragma once

#include <cstdint>

#include "platform.h"

namespace simhost {

// The clock back at 0; no thread may be sleeping on it.
void resetClock();

// The platform calls the plug-in makes, on the simulated clock, under names of the host's own: on
// Windows the system's names are kernel32's and msvcrt's, and the loader points the module at these.
// Sleep: a thread started by beginThreadOnClock sleeps until the clock reaches its wake time; any
// other thread moves the clock on.
void WINAPI sleepOnClock(DWORD milliseconds);
// _beginthread: returns once the new thread has gone to sleep or ended, so what the thread does happens
// at a known moment of the clock; -1 when no thread could be started.
uintptr_t __cdecl beginThreadOnClock(void(__cdecl* routine)(void*), unsigned stackSize, void* argument);
// _endthread, for a thread started by beginThreadOnClock.
[[noreturn]] void __cdecl endThreadOnClock();

}  // namespace simhost

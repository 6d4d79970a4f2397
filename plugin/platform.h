// The Windows calls the plug-in makes: the DLL entry point's types, Sleep, and the runtime's thread
// start and end. On Windows they are the real ones. Elsewhere they are ours, implemented by the
// simulated host on its own clock, so a session runs the same way every time.
#pragma once

#if defined(_WIN32)

#include <process.h>
#include <windows.h>

// The loader finds DllMain by its C name.
#define CORVANE_ENTRY extern "C"

#else

#include <cstdint>

using BOOL = int;
using DWORD = uint32_t;
using HINSTANCE = void*;
using LPVOID = void*;
constexpr BOOL TRUE = 1;
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;
#define WINAPI
#define __cdecl
#define CORVANE_ENTRY extern "C" __attribute__((visibility("default")))

// Waits `milliseconds` on the simulated clock.
void Sleep(DWORD milliseconds);
// Starts a thread; it returns once the new thread has gone to sleep or ended, so what the thread does
// happens at a known moment of the simulated clock. Returns -1 when no thread could be started.
uintptr_t _beginthread(void(__cdecl* routine)(void*), unsigned stackSize, void* argument);
// Ends the calling thread, which must have been started by _beginthread.
[[noreturn]] void _endthread();

#endif

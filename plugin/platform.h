// The Windows calls the plug-in makes: the DLL entry point's types, Sleep, and the runtime's thread
// start and end. On Windows they are the system's, imported from kernel32 and msvcrt (the simulated
// host's loader points those imports at its own clock). Elsewhere they are declared here and the
// simulated host implements them on its clock, so a session runs the same way every time.
#pragma once

#if defined(_WIN32)

// Visual C++'s windows.h would otherwise define min and max as macros, which break std::min and
// std::max; mingw's defines them for C only.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// The plug-in needs the kernel's calls alone. The whole of windows.h would bring winsock.h, whose
// definitions clash with those of winsock2.h, which the loader's header (included after this one) may
// bring, as RakNet-style headers do; and rpcndr.h's global `byte`.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <process.h>
#include <windows.h>

// The loader finds DllMain by its C name.
#define CORVANE_ENTRY extern "C"

// Once started, the module must stay loaded for the life of the process: the game's loader keeps its
// callbacks, which nothing unregisters, and the greeting thread sleeps in its code. mingw's runtime,
// unlike Visual C++'s, takes no reference on the module for a thread it starts, so the module pins
// itself. (The simulated host runs the threads out before unloading, but the game's loader does not.)
inline void keepModuleLoaded(const void* anyAddressInModule) {
  HMODULE self;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     static_cast<LPCSTR>(anyAddressInModule), &self);
}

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

// The simulated host unloads a module only after its threads have ended, and forgets its callbacks
// when it does; so here a module has nothing to keep, and each load starts afresh.
inline void keepModuleLoaded(const void*) {}

#endif

// A module for the loader's refusal: it imports Sleep but neither _beginthread nor _endthread, so its
// clock imports cannot all be pointed at the host's.
#include <windows.h>

extern "C" __declspec(dllexport) void waitABit() { Sleep(1); }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// A module for the loader's refusal: it imports Sleep but neither _beginthread nor _endthread, so its
// clock imports cannot all be pointed at the host's. Its DllMain hands over a frame callback, as the
// plug-in's does, which the host must forget with the refused module.
#include <windows.h>

#include "host.h"

namespace {
SAMPFUNCS host;
void CORVANE_HOST_CALLBACK onFrame() {}
}  // namespace

extern "C" __declspec(dllexport) void waitABit() { Sleep(1); }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) host.initPlugin(onFrame, module);
  return TRUE;
}

// A module for the loader's attaching and detaching: it says each in the chat.
#include "host.h"

CORVANE_ENTRY BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  SAMPFUNCS host;
  if (reason == DLL_PROCESS_ATTACH) host.getSAMP()->getChat()->AddChatMessage(0xFFFFFFFF, "attached");
  if (reason == DLL_PROCESS_DETACH) host.getSAMP()->getChat()->AddChatMessage(0xFFFFFFFF, "detached");
  return TRUE;
}

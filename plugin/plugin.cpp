// The plug-in's entry: the host object, attachment, the one-time start-up, the command table and the
// greeting.
#include "channel.h"
#include "corvane.h"
#include "cp1251.h"

// Made by the static initialiser, before DllMain runs; the greeting thread reads it too.
SAMPFUNCS* hostApi = new SAMPFUNCS;

namespace {

bool startupDone = false;  // set once by onHostFrame, never cleared

struct ChatCommand {
  // Registered by its name exactly; matching what the player types is the host's business.
  ChatCommandId command;
  ChatCommandHandler handler;
};

constexpr ChatCommand commandTable[] = {
    {commandTk, cmdToggleCounting},   {commandClearrr, cmdClear},   {commandTopkillers, cmdTopKillers},
    {commandTopdeaths, cmdTopDeaths}, {commandMykills, cmdMyKills}, {commandMydeaths, cmdMyDeaths},
};

constexpr bool inRegistrationOrder() {
  if (sizeof commandTable / sizeof commandTable[0] != chatCommands) return false;
  for (int at = 0; at < chatCommands; ++at)
    if (commandTable[at].command != at) return false;
  return true;
}
static_assert(inRegistrationOrder(), "the command table registers each command in protocol.h's order");

constexpr DWORD greetingDelayMs = 7000;
constexpr int chatLineLimit = 144;  // the client's longest chat line

constexpr auto greeting1 = cp1251::fromUtf8("{FFFFFF}Corvane by{FF66FF} Irdelo {FFFFFF}loaded.");
constexpr auto greeting2 = cp1251::fromUtf8("{FFFFFF}Youtube - {FF66FF}" CORVANE_CHANNEL_URL);
static_assert(greeting2.size <= chatLineLimit, "the channel address makes the greeting too long");

constexpr bool holdsPercent(const char* text) {
  for (; *text != '\0'; ++text)
    if (*text == '%') return true;
  return false;
}
// The line goes to the chat as a format.
static_assert(!holdsPercent(greeting2.bytes), "the channel address holds a percent sign");

}  // namespace

CORVANE_ENTRY BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) hostInitPlugin(onHostFrame, module);
  return TRUE;
}

void CORVANE_HOST_CALLBACK onHostFrame() {
  if (startupDone) return;
  if (!hostGameIsPlayed() || !hostClientIsReady()) return;

  keepModuleLoaded(reinterpret_cast<const void*>(&onHostFrame));
  hostRegisterRpcHook(onIncomingRpc);
  // Without a thread there is no greeting, and the commands still follow.
  _beginthread(greetingThread, 0, nullptr);
  for (const ChatCommand& command : commandTable)
    hostRegisterCommand(chatCommandNames[command.command], command.handler);

  startupDone = true;
}

void __cdecl greetingThread(void*) {
  Sleep(greetingDelayMs);
  hostAddChatLine(greetingColor, greeting1.c_str());
  hostAddChatLine(greetingColor, greeting2.c_str());
  _endthread();
}

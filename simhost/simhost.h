// The simulated host: what a test or the session player drives instead of the game. It implements the
// host classes of plugin/host.h, holds the host's state (the game, the client, the player pool, the
// clock), and records, in order, everything the plug-in asks of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#if defined(CORVANE_BUILDING_HOST)
#define CORVANE_SIM_API __declspec(dllexport)
#else
#define CORVANE_SIM_API __declspec(dllimport)
#endif
#else
#define CORVANE_SIM_API
#endif

namespace simhost {

// One thing the plug-in asked of the host, or one thing the host did, stamped with the clock.
struct HostEvent {
  enum class Kind { chat, dialog, hook, command, rpc, sent };
  explicit HostEvent(Kind kind) : kind(kind) {}

  Kind kind;
  uint32_t at = 0;  // milliseconds on the host's clock

  uint32_t color = 0;  // chat: 0xAARRGGBB as passed
  std::string text;    // chat line, dialog body, unclaimed typed line, or registered command name
  uint16_t dialogId = 0;
  int dialogStyle = 0;
  std::string caption;
  std::string button1;
  std::string button2;
  int hookKind = 0;     // hook
  int32_t rpcId = 0;    // rpc
  bool passed = false;  // rpc: every hook let it through
};

// The state at start, the one the host is loaded in: no game, client not initialised, nobody holds
// any ID, local ID 0, clock at 0, nothing registered or recorded. The frame callback handed over by
// initPlugin is forgotten too.
CORVANE_SIM_API void reset();

// GAME null (nullopt), or a game whose state query answers `state`.
CORVANE_SIM_API void setGame(std::optional<int> state);
CORVANE_SIM_API void setClientInitialized(bool initialized);
// `name` is held as the client holds it: Windows-1251 bytes, any length.
CORVANE_SIM_API void setPlayer(uint16_t id, const std::string& name, uint32_t color);
// Nobody holds `id`: a null name and colour 0.
CORVANE_SIM_API void removePlayer(uint16_t id);
CORVANE_SIM_API void setLocalPlayer(uint16_t id);

// Whether initPlugin has handed over a frame callback.
CORVANE_SIM_API bool pluginAttached();
// Calls the frame callback `count` times; nothing when none was handed over.
CORVANE_SIM_API void runFrames(int count);
// Hands an incoming RPC with `bitLength` bits of `payload` to every registered hook, in registration
// order; true when every hook let it through.
CORVANE_SIM_API bool deliverRpc(int32_t id, const std::vector<uint8_t>& payload, int bitLength);
// The player types a line: "/name params" runs the command registered as `name` (ASCII case ignored)
// with what follows the first space; any other line would go to the server and is recorded as sent.
CORVANE_SIM_API void typeLine(const std::string& line);
// A typed line read as typeLine reads it: "/name params", the name up to the first space. Nothing for a
// line without the slash.
struct TypedCommand {
  std::string name;
  std::string params;
};
CORVANE_SIM_API std::optional<TypedCommand> commandOfLine(const std::string& line);
// Whether a typed name runs the command registered as `registered`: letter case is ignored, ASCII only.
CORVANE_SIM_API bool sameCommandName(const std::string& typed, const std::string& registered);

// The clock, simulated on every platform: advancing wakes the threads sleeping on it one by one in the
// order of their wake times, and returns only when each has slept again or ended. The plug-in's Sleep
// and thread start and end run on it (on Windows the loader points the module's imports at them).
CORVANE_SIM_API void advanceClock(uint32_t milliseconds);
CORVANE_SIM_API uint32_t clockNow();
// Advances the clock until no thread sleeps on it any more, and waits until every thread started on it
// is gone; a module must not be unloaded before.
CORVANE_SIM_API void runOutSleepers();

// Everything recorded since reset, in order; safe while the plug-in's thread writes. Nothing is kept
// while a sink is set.
CORVANE_SIM_API std::vector<HostEvent> events();
// The recorded events of one kind.
CORVANE_SIM_API std::vector<HostEvent> eventsOf(HostEvent::Kind kind);

// A player that shows each record as it comes keeps no history, and nor does the host: with a sink set,
// each record is handed to it as it is made, from the thread that makes it, and not kept. The sink is
// called with the host's lock held, so records reach it one at a time and in order; it must not call
// the host. Setting a sink first hands it what was kept so far, and forgets that; nullptr keeps records
// again. reset() forgets the sink.
using EventSink = void (*)(const HostEvent& event, void* context);
CORVANE_SIM_API void setEventSink(EventSink sink, void* context);

// The plug-in module, loaded the way the game's loader loads it: its static initialisers run, then
// DllMain with process attach. One module at a time; false with a reason when it cannot be loaded, when
// `path` names something other than a regular file (a FIFO, a device or on Windows a name the system
// keeps for one, a folder: never opened), or on Windows when its imports of Sleep, _beginthread or
// _endthread cannot be pointed at the clock. The reason never names `path`: the caller names it, as its
// messages name a file.
CORVANE_SIM_API bool loadPlugin(const std::string& path, std::string& error);
// Runs out the sleeping threads, detaches and unloads the module, and resets the host, whose
// registrations pointed into it.
CORVANE_SIM_API void unloadPlugin();
// The plug-in module beside the running program (Corvane.sf on Windows, Corvane.so elsewhere), or,
// for an installed program without one there, in the install's folder for it (lib/corvane/ from
// bin/); unless the CORVANE_PLUGIN environment variable names another (empty counts as unset).
CORVANE_SIM_API std::string defaultPluginPath();
// The folder of the running program, with its separator at the end.
CORVANE_SIM_API std::string folderOfThisProgram();

}  // namespace simhost

/*
 * Drives the plug-in's sources, linked in, through the simulated host and holds the tally store to
 * a ledger kept from the driver's own inputs. The constructor attaches the plug-in and registers
 * the intake hook and command handlers itself, without running a frame. Steps that alter the
 * expected counts or switch are noted in the ledger before the host acts, and a step returns its
 * first breach, or an empty string. checkRealStartUp compares the plug-in's own registrations with
 * the table used here.
 */
#include "plugin_driver.h"

#include "corvane.h"
#include "load_state.h"
#include "simhost.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID);

namespace fuzz {
namespace {

enum class Effect { toggle, clear, board, none };

struct StartUpCommand {
  ChatCommandId command;
  ChatCommandHandler handler;
  Effect effect;  // on the ledger
};

// In the order the start-up registers them.
const StartUpCommand startUpCommands[] = {
    {commandTk, cmdToggleCounting, Effect::toggle},    {commandClearrr, cmdClear, Effect::clear},
    {commandTopkillers, cmdTopKillers, Effect::board}, {commandTopdeaths, cmdTopDeaths, Effect::board},
    {commandMykills, cmdMyKills, Effect::none},        {commandMydeaths, cmdMyDeaths, Effect::none},
};

// The command a typed line runs, as the host picks it.
const StartUpCommand* commandOf(const std::string& line) {
  // A line without a command, or with a name outside the table, gives null: typeLine still types
  // it but leaves the ledger alone.
  const std::optional<simhost::TypedCommand> typed = simhost::commandOfLine(line);
  if (!typed) return nullptr;
  for (const StartUpCommand& command : startUpCommands)
    if (simhost::sameCommandName(typed->name, chatCommandNames[command.command])) return &command;
  return nullptr;
}

void attachAndPlay() {
  // Restoring comes first, so that nothing tallied by an earlier run survives into this attach.
  restoreLoadState();
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  simhost::setGame(gameStatePlaying);
  simhost::setClientInitialized(true);
}

}  // namespace

std::string checkRealStartUp() {
  attachAndPlay();
  if (!simhost::pluginAttached()) return "DllMain handed the host no frame callback";
  simhost::runFrames(1);

  std::string differs;
  const auto hooks = simhost::eventsOf(simhost::HostEvent::Kind::hook);
  // The size test must come first: it keeps hooks[0] from being read when nothing was registered.
  if (hooks.size() != 1 || hooks[0].hookKind != rakHookIncomingRpc)
    differs = "the start-up did not register one incoming-RPC hook";
  const auto commands = simhost::eventsOf(simhost::HostEvent::Kind::command);
  std::string registered, expected;
  for (const auto& command : commands) registered += " " + command.text;
  for (const StartUpCommand& command : startUpCommands)
    expected += std::string(" ") + chatCommandNames[command.command];
  if (differs.empty() && registered != expected)
    differs = "the start-up registered the commands" + registered + ", the driver" + expected;

  // The hook it registered is the intake: a death message reaches the books.
  simhost::setPlayer(1, "Starter", 0xFFFFFFFF);
  // Player 1 is both killer and victim, so row 1 of the kill book must go from 0 to 1.
  const DeathMessagePayload message = writeDeathMessage(1, 1, 0);
  if (differs.empty() &&
      (!simhost::deliverRpc(deathMessageRpc, {message.begin(), message.end()}, deathMessageBits) ||
       killBook.current.count[1] != 1))
    differs = "the start-up's hook did not count a death message";

  // Differences are gathered in a string instead of returned at once, so this restore also follows
  // a failed comparison.
  restoreLoadState();  // runs out the greeting thread
  return differs;
}

PluginDriver::PluginDriver() {
  attachAndPlay();
  hostRegisterRpcHook(onIncomingRpc);
  for (const StartUpCommand& command : startUpCommands)
    hostRegisterCommand(chatCommandNames[command.command], command.handler);
}

std::string PluginDriver::deliverRpc(int32_t rpcId, const std::vector<uint8_t>& payload, int bitLength,
                                     Checks checks) {
  StepSeen seen;
  seen.kind = StepSeen::Kind::rpc;
  seen.countingBefore = countingOn;
  // With localId 1, a counted message 1 kills 1 adds one to both books' totals and to both local
  // counts.
  noteRpc(kept, rpcId, payload, bitLength, localId);
  seen.rpcPassed = simhost::deliverRpc(rpcId, payload, bitLength);
  // The ledger is updated even when the store scan is skipped, so a later full check still covers
  // this step.
  return checks == Checks::all ? firstBreach(kept, seen) : stepBreach(seen);
}

std::string PluginDriver::typeLine(const std::string& line) {
  StepSeen seen;
  if (const StartUpCommand* command = commandOf(line)) {
    switch (command->effect) {
      case Effect::toggle:
        noteToggle(kept);
        break;
      case Effect::clear:
        noteClear(kept);
        break;
      case Effect::board:
        noteBoard(kept);
        // Makes stepBreach demand that countingOn is 1 afterwards, even if a toggle had just
        // turned it off.
        seen.kind = StepSeen::Kind::board;
        break;
      case Effect::none:
        break;
    }
  }
  simhost::typeLine(line);
  return firstBreach(kept, seen);
}

std::string PluginDriver::setPlayer(uint16_t id, const std::string& name, uint32_t color, Checks checks) {
  simhost::setPlayer(id, name, color);
  return checks == Checks::all ? firstBreach(kept, StepSeen{}) : std::string();
}

std::string PluginDriver::removePlayer(uint16_t id) {
  simhost::removePlayer(id);
  return firstBreach(kept, StepSeen{});
}

std::string PluginDriver::setLocalPlayer(uint16_t id) {
  simhost::setLocalPlayer(id);
  // noteRpc compares IDs with this copy, so it must change together with the host's; local counts
  // already noted stay.
  localId = id;
  return firstBreach(kept, StepSeen{});
}

std::string PluginDriver::runFrames(int count) {
  simhost::runFrames(count);
  return firstBreach(kept, StepSeen{});
}

}  // namespace fuzz

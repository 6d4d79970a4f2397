// The simulated host's state, its records, and its side of the host classes.
#include "simhost.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include "host.h"
#include "simhost_internal.h"

namespace simhost {
namespace {

struct Player {
  std::string name;
  uint32_t color;
};

struct Command {
  std::string name;
  ChatCommandHandler handler;
};

// The host's state. What a member starts as is the state at start: the host is in it when it is loaded,
// and reset() puts a fresh one in its place, so the two cannot differ.
struct State {
  std::vector<HostEvent> recorded;  // kept only while no sink is set
  EventSink eventSink = nullptr;
  // Handed back to the sink unchanged with each record; the host itself never looks at it.
  void* eventSinkContext = nullptr;
  std::map<uint16_t, Player> players;  // nobody holds any ID
  // No two names here match under sameCommandName, because registerChatCommand refuses the second.
  std::vector<Command> commands;
  // Kept in registration order and not checked for duplicates, so a hook registered twice runs
  // twice for each RPC.
  std::vector<RakNetHook> hooks;
  FrameCallback frameCallback = nullptr;
  bool clientInitialized = false;
  std::optional<int> gameState;  // GAME null
  stPlayerPool playerPool{};     // local ID 0
};

// The plug-in's greeting thread writes chat lines while the main thread plays, so every record and
// every piece of state goes through this lock. Plug-in code is never called with it held.
std::mutex hostLock;
State state;

// Holds no state and asks for the current one on each query, so setGame changes the answer without
// replacing the object. A caller still holding the pointer after GAME became null gets 0.
struct SimGame : CGame {
  int GetGameState() override {
    std::lock_guard<std::mutex> guard(hostLock);
    return state.gameState.value_or(0);
  }
};
SimGame game;

// What GAME points at in `of`.
CGame* gameOf(const State& of) { return of.gameState ? &game : nullptr; }

SFSAMP client;
SFRakNet network;
SFRender render;
stChatInfo chat;
stDialogInfo dialogs;

// Takes hostLock, which is not recursive, so a caller must have released it first. That is why the
// functions below close their locked block before they record.
void record(HostEvent event) {
  event.at = clockNow();
  std::lock_guard<std::mutex> guard(hostLock);
  if (state.eventSink != nullptr)
    state.eventSink(event, state.eventSinkContext);
  else
    state.recorded.push_back(std::move(event));
}

}  // namespace

void reset() {
  // Must come before the lock is taken: a thread woken here may still write a chat line, and that
  // needs hostLock. Its records then go away with the old state.
  runOutSleepers();
  resetClock();
  std::lock_guard<std::mutex> guard(hostLock);
  state = State();
  GAME = gameOf(state);
}

void setGame(std::optional<int> gameState) {
  std::lock_guard<std::mutex> guard(hostLock);
  state.gameState = gameState;
  // GAME is derived from gameState, so both change under one lock. State 0 still gives a game;
  // only nullopt makes GAME null.
  GAME = gameOf(state);
}

void setClientInitialized(bool initialized) {
  std::lock_guard<std::mutex> guard(hostLock);
  state.clientInitialized = initialized;
}

// An ID already held is overwritten with the new name and colour.
void setPlayer(uint16_t id, const std::string& name, uint32_t color) {
  std::lock_guard<std::mutex> guard(hostLock);
  state.players[id] = Player{name, color};
}

void removePlayer(uint16_t id) {
  std::lock_guard<std::mutex> guard(hostLock);
  state.players.erase(id);
}

void setLocalPlayer(uint16_t id) {
  std::lock_guard<std::mutex> guard(hostLock);
  state.playerPool.localPlayerId = id;
}

bool pluginAttached() {
  std::lock_guard<std::mutex> guard(hostLock);
  return state.frameCallback != nullptr;
}

void runFrames(int count) {
  for (int i = 0; i < count; ++i) {
    FrameCallback callback;
    {
      std::lock_guard<std::mutex> guard(hostLock);
      // Copied out so that the callback runs without the lock, and read again for each frame, so a
      // callback replaced or forgotten during one frame counts from the next.
      callback = state.frameCallback;
    }
    if (callback == nullptr) return;
    callback();
  }
}

bool deliverRpc(int32_t id, const std::vector<uint8_t>& payload, int bitLength) {
  std::vector<RakNetHook> toCall;
  {
    std::lock_guard<std::mutex> guard(hostLock);
    toCall = state.hooks;
  }
  bool passed = true;
  for (RakNetHook hook : toCall) {
    // Each hook gets a fresh stream, so what one hook has read does not move the next one's read
    // position. The payload must hold at least `bitLength` bits, as nothing here compares the two.
    BitStream stream(payload.data(), bitLength);
    stRakNetHookParams params{&stream, id};
    // The hook stands left of && so that it runs even after an earlier one refused. With no hooks
    // the RPC passes.
    passed = hook(&params) && passed;
  }
  HostEvent event(HostEvent::Kind::rpc);
  event.rpcId = id;
  event.passed = passed;
  // Recorded after the hooks have run, so whatever they made the host record comes before the RPC
  // itself.
  record(event);
  return passed;
}

std::optional<TypedCommand> commandOfLine(const std::string& line) {
  if (line.empty() || line[0] != '/') return std::nullopt;
  const std::size_t space = line.find(' ');
  TypedCommand typed;
  // For "/pm 5 hi" the space is at 3, so the name is the 2 characters from 1, "pm", and the
  // parameters are "5 hi". Further spaces stay in the parameters, and "/" alone gives an empty
  // name.
  typed.name = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
  if (space != std::string::npos) typed.params = line.substr(space + 1);
  return typed;
}

bool sameCommandName(const std::string& typed, const std::string& registered) {
  if (typed.size() != registered.size()) return false;
  // Folds A to Z by hand, independent of the locale; bytes of other alphabets must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (lower(typed[i]) != lower(registered[i])) return false;
  return true;
}

void typeLine(const std::string& line) {
  if (const std::optional<TypedCommand> typed = commandOfLine(line)) {
    ChatCommandHandler handler = nullptr;
    {
      std::lock_guard<std::mutex> guard(hostLock);
      for (const Command& command : state.commands)
        if (sameCommandName(typed->name, command.name)) {
          handler = command.handler;
          break;
        }
    }
    // The handler runs after the lock is released, since it may call the host. A slash line that
    // no command claims falls through and is recorded as sent, slash included.
    if (handler != nullptr) {
      handler(typed->params);
      return;
    }
  }
  HostEvent event(HostEvent::Kind::sent);
  event.text = line;
  record(event);
}

void setEventSink(EventSink sink, void* context) {
  std::lock_guard<std::mutex> guard(hostLock);
  if (sink != nullptr) {
    // The backlog is handed over under the same lock that installs the sink, so no new record can
    // slip in ahead of it or between the two.
    for (const HostEvent& event : state.recorded) sink(event, context);
    state.recorded = std::vector<HostEvent>();  // its memory too
  }
  state.eventSink = sink;
  state.eventSinkContext = context;
}

std::vector<HostEvent> events() {
  std::lock_guard<std::mutex> guard(hostLock);
  return state.recorded;
}

std::vector<HostEvent> eventsOf(HostEvent::Kind kind) {
  std::vector<HostEvent> matching;
  // events() returns a copy, so moving out of it leaves the host's own records whole.
  for (HostEvent& event : events())
    if (event.kind == kind) matching.push_back(std::move(event));
  return matching;
}

}  // namespace simhost

// Must be defined after `state` and `game`: objects in one source file are initialised in order of
// definition, and this reads the state.
CGame* GAME = simhost::gameOf(simhost::state);

// The host classes' side. Their objects carry no state of their own: all of it is above.
bool SAMPFUNCS::initPlugin(FrameCallback onFrame, HINSTANCE) {
  std::lock_guard<std::mutex> guard(simhost::hostLock);
  simhost::state.frameCallback = onFrame;
  return true;
}

SFSAMP* SAMPFUNCS::getSAMP() { return &simhost::client; }
SFRakNet* SAMPFUNCS::getRakNet() { return &simhost::network; }
SFRender* SAMPFUNCS::getRender() { return &simhost::render; }

bool SFSAMP::IsInitialized() {
  std::lock_guard<std::mutex> guard(simhost::hostLock);
  return simhost::state.clientInitialized;
}

bool SFSAMP::registerChatCommand(std::string name, ChatCommandHandler handler) {
  using simhost::HostEvent;
  {
    std::lock_guard<std::mutex> guard(simhost::hostLock);
    // Checked and added under one lock, so two threads cannot both register a name. "Help" is
    // refused once "help" is there.
    for (const simhost::Command& command : simhost::state.commands)
      if (simhost::sameCommandName(name, command.name)) return false;
    simhost::state.commands.push_back(simhost::Command{name, handler});
  }
  HostEvent event(HostEvent::Kind::command);
  event.text = name;
  simhost::record(event);
  return true;
}

stChatInfo* SFSAMP::getChat() { return &simhost::chat; }
stDialogInfo* SFSAMP::getDialog() { return &simhost::dialogs; }
// reset() assigns over the pool in place, so this pointer stays valid across it.
stPlayerPool* SFSAMP::getPlayers() { return &simhost::state.playerPool; }

void stChatInfo::AddChatMessage(uint32_t color, const char* format, ...) {
  using simhost::HostEvent;
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  // Cuts a longer line to 511 characters plus the terminator.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  HostEvent event(HostEvent::Kind::chat);
  event.color = color;
  event.text = line;
  simhost::record(event);
}

void stDialogInfo::ShowDialog(uint16_t id, int style, const char* caption, const char* text,
                              const char* button1, const char* button2) {
  using simhost::HostEvent;
  HostEvent event(HostEvent::Kind::dialog);
  event.dialogId = id;
  event.dialogStyle = style;
  // The four texts are copied into the event, so they must not be null but need not outlive the
  // call.
  event.caption = caption;
  event.text = text;
  event.button1 = button1;
  event.button2 = button2;
  simhost::record(event);
}

const char* stPlayerPool::GetPlayerName(int id) {
  std::lock_guard<std::mutex> guard(simhost::hostLock);
  auto found = simhost::state.players.find(uint16_t(id));
  // The range check is needed because the cast wraps: 65536 would otherwise find player 0. The
  // pointer is into the stored name, so it holds only until that player is set again or removed,
  // or the host is reset.
  return id >= 0 && id <= 0xFFFF && found != simhost::state.players.end() ? found->second.name.c_str()
                                                                          : nullptr;
}

uint32_t stPlayerPool::GetPlayerColor(int id) {
  std::lock_guard<std::mutex> guard(simhost::hostLock);
  auto found = simhost::state.players.find(uint16_t(id));
  return id >= 0 && id <= 0xFFFF && found != simhost::state.players.end() ? found->second.color : 0;
}

bool SFRakNet::registerRakNetCallback(RakNetScriptHookType kind, RakNetHook hook) {
  using simhost::HostEvent;
  {
    std::lock_guard<std::mutex> guard(simhost::hostLock);
    simhost::state.hooks.push_back(hook);
  }
  HostEvent event(HostEvent::Kind::hook);
  // The kind goes only into the record; deliverRpc calls each hook whatever its kind.
  event.hookKind = kind;
  simhost::record(event);
  return true;
}

void SFRender::ARGB_To_A_R_G_B(uint32_t color, unsigned char& alpha, unsigned char& red, unsigned char& green,
                               unsigned char& blue) {
  // Each cast keeps the low 8 bits: 0x80FF4020 gives alpha 0x80, red 0xFF, green 0x40 and blue
  // 0x20.
  alpha = uint8_t(color >> 24);
  red = uint8_t(color >> 16);
  green = uint8_t(color >> 8);
  blue = uint8_t(color);
}

BitStream::BitStream(const unsigned char* data, int bitLength)
    : data(data), bitLength(bitLength), readOffset(0) {}

void BitStream::ResetReadPointer() { readOffset = 0; }

bool BitStream::ReadBits(unsigned char* output, int bitCount, bool alignRight) {
  // A request for more bits than remain fails whole, with neither the output nor the read position
  // touched.
  if (bitCount <= 0 || bitCount > bitLength - readOffset) return false;
  for (int byte = 0; byte * 8 < bitCount; ++byte) {
    // Bits are taken highest first, from any offset. Reading 3 bits of 0xB4 (10110100) gives 101:
    // 0x05 when aligned right, 0xA0 otherwise. A 12-bit read writes two bytes, of 8 and 4 bits.
    const int bitsHere = bitCount - byte * 8 < 8 ? bitCount - byte * 8 : 8;
    unsigned value = 0;
    for (int bit = 0; bit < bitsHere; ++bit, ++readOffset)
      value = (value << 1) | ((data[readOffset >> 3] >> (7 - (readOffset & 7))) & 1u);
    // A partial byte fills its high bits unless asked to align right.
    output[byte] = uint8_t(alignRight ? value : value << (8 - bitsHere));
  }
  return true;
}

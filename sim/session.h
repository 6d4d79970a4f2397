// A session script: what the player and the server do, one action a line, read whole and checked
// before any of it is played.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

constexpr int maxFramesAtOnce = 1000000;  // a typo should not keep the host busy for hours
constexpr uint32_t defaultPlayerColor = 0xFFFFFFFF;
constexpr int32_t deathMessageRpc = 55;

struct Action {
  enum class Kind { player, leave, local, game, samp, start, frame, wait, death, rpc, type };
  explicit Action(Kind kind, int line) : kind(kind), line(line) {}

  Kind kind;
  int line;  // in the script, from 1

  uint16_t playerId = 0;           // player, leave, local
  std::string text;                // player: the name; type: the line; both as Windows-1251 bytes
  uint32_t color = 0;              // player
  std::optional<int> gameState;    // game: absent for "game none"
  bool clientInitialized = false;  // samp
  int frames = 0;                  // frame
  uint32_t milliseconds = 0;       // wait
  int32_t rpcId = 0;               // death (always 55), rpc
  std::vector<uint8_t> payload;    // death, rpc
  int bitLength = 0;               // death, rpc
};

// Reads a whole script. On the first bad line it stops and sets `error` to "SOURCE:LINE: message".
bool parseSession(const std::string& script, const std::string& sourceName, std::vector<Action>& actions,
                  std::string& error);

// The payload of the server's death message as the network library writes it: each field's bytes in
// memory order, which on the little-endian client puts the low byte of each ID first.
std::vector<uint8_t> deathMessagePayload(uint16_t killer, uint16_t victim, uint8_t reason);

// Hands one action to the simulated host; returns when the host has done it.
void playAction(const Action& action);

}  // namespace sim

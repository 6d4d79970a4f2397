// Drives the plug-in's sources, linked in, through the simulated host, and keeps the Ledger of what
// went in beside it. Each method makes one step and answers with the first breach of the book
// invariants after it, or empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "book_invariants.h"

namespace fuzz {

// The plug-in's own start-up runs once in a process and never again, so the driver registers what it
// registers. Run once before any driver: the real start-up, checked to register the same hook and the
// same commands in the same order. Empty when it does, else what differs.
std::string checkRealStartUp();

class PluginDriver {
 public:
  // The state at load, the module attached, the game being played, and the start-up's hook and
  // commands registered.
  PluginDriver();

  // A step made of many deliveries may leave the checks of the whole store to its end.
  enum class Checks { all, stepOnly };
  std::string deliverRpc(int32_t rpcId, const std::vector<uint8_t>& payload, int bitLength,
                         Checks checks = Checks::all);
  std::string typeLine(const std::string& line);
  std::string setPlayer(uint16_t id, const std::string& name, uint32_t color, Checks checks = Checks::all);
  std::string removePlayer(uint16_t id);
  std::string setLocalPlayer(uint16_t id);
  std::string runFrames(int count);

  const Ledger& ledger() const { return kept; }

 private:
  Ledger kept;
  uint16_t localId = 0;
};

}  // namespace fuzz

// Handing the intake an RPC the way the host does, for the tests with the plug-in's tables in reach.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane.h"

// 16-bit IDs written low byte first, then the reason, as the network library writes them.
inline std::vector<uint8_t> deathPayload(uint16_t killer, uint16_t victim, uint8_t reason = 0) {
  return {uint8_t(killer), uint8_t(killer >> 8), uint8_t(victim), uint8_t(victim >> 8), reason};
}

inline bool deliver(int32_t rpcId, std::vector<uint8_t> payload, int bitLength) {
  BitStream stream(payload.data(), bitLength);
  stRakNetHookParams params{&stream, rpcId};
  return onIncomingRpc(&params);
}

inline bool deliverDeath(uint16_t killer, uint16_t victim) {
  return deliver(deathMessageRpc, deathPayload(killer, victim), 40);
}

// Handing the intake an RPC the way the host does, for the tests with the plug-in's tables in reach.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane.h"

inline std::vector<uint8_t> deathPayload(uint16_t killer, uint16_t victim, uint8_t reason = 0) {
  const DeathMessagePayload payload = writeDeathMessage(killer, victim, reason);
  return {payload.begin(), payload.end()};
}

inline bool deliver(int32_t rpcId, std::vector<uint8_t> payload, int bitLength) {
  BitStream stream(payload.data(), bitLength);
  stRakNetHookParams params{&stream, rpcId};
  return onIncomingRpc(&params);
}

inline bool deliverDeath(uint16_t killer, uint16_t victim) {
  return deliver(deathMessageRpc, deathPayload(killer, victim), deathMessageBits);
}

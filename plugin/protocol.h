// What the plug-in agrees on with the server and the player: the server's players, its death message
// as it comes over the wire, and the chat commands the player types. Constants alone, without the
// host's declarations, so that the session player, the tests, the fuzz targets and the benchmark send
// and type what the plug-in reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The server's players.
constexpr int maxPlayers = 1000;  // IDs 0 to 999; the intake counts no others
constexpr int nameLength = 24;    // the client's longest player name

// RPC 55, the server's death message: its fields in the order they are sent, and their widths in bits.
constexpr int32_t deathMessageRpc = 55;
enum DeathMessageField { deathKiller, deathVictim, deathReason, deathMessageFields };
constexpr int deathMessageFieldBits[deathMessageFields] = {16, 16, 8};

constexpr int deathMessageBitsBefore(int field) {
  int bits = 0;
  for (int before = 0; before < field; ++before) bits += deathMessageFieldBits[before];
  return bits;
}
constexpr int deathMessageBits = deathMessageBitsBefore(deathMessageFields);
constexpr std::size_t deathMessageBytes = deathMessageBits / 8;
static_assert(deathMessageBits == 40, "two 16-bit player IDs and an 8-bit reason");

constexpr bool everyFieldIsWholeBytes() {
  for (int bits : deathMessageFieldBits)
    if (bits % 8 != 0) return false;
  return true;
}
static_assert(everyFieldIsWholeBytes(), "a field's bytes are written in memory order");

// Where a field's bytes start in a payload, and how many it has.
constexpr std::size_t deathMessageFieldAt(int field) {
  return std::size_t(deathMessageBitsBefore(field) / 8);
}
constexpr int deathMessageFieldBytes(int field) { return deathMessageFieldBits[field] / 8; }

// The largest value a field can carry. A player ID on the wire may be past the server's: the intake
// passes such a message over.
constexpr uint32_t deathMessageFieldMax(DeathMessageField field) {
  return (uint32_t(1) << deathMessageFieldBits[field]) - 1;
}
static_assert(deathMessageFieldMax(deathKiller) >= uint32_t(maxPlayers - 1) &&
                  deathMessageFieldMax(deathVictim) >= uint32_t(maxPlayers - 1),
              "every player ID fits in the field");

// The network library writes each field's bytes in memory order: on the little-endian client an ID
// goes low byte first. The plug-in reads each field into its own variable of that width.
using DeathMessagePayload = std::array<uint8_t, deathMessageBytes>;

constexpr DeathMessagePayload writeDeathMessage(uint16_t killer, uint16_t victim, uint8_t reason) {
  uint32_t value[deathMessageFields] = {};
  value[deathKiller] = killer;
  value[deathVictim] = victim;
  value[deathReason] = reason;
  DeathMessagePayload payload{};
  for (int field = 0; field < deathMessageFields; ++field) {
    const std::size_t at = deathMessageFieldAt(field);
    for (int byte = 0; byte < deathMessageFieldBytes(field); ++byte)
      payload[at + std::size_t(byte)] = uint8_t(value[field] >> (8 * byte));
  }
  return payload;
}

// A field read back from a payload of at least deathMessageBytes bytes.
constexpr uint32_t readDeathMessageField(const uint8_t* payload, DeathMessageField field) {
  const std::size_t at = deathMessageFieldAt(field);
  uint32_t value = 0;
  for (int byte = deathMessageFieldBytes(field) - 1; byte >= 0; --byte)
    value = value << 8 | payload[at + std::size_t(byte)];
  return value;
}

// Killer 258, victim 513, reason 47, in the bytes the network library sends for them.
constexpr DeathMessagePayload deathMessageExample = writeDeathMessage(258, 513, 47);
static_assert(deathMessageExample[0] == 0x02 && deathMessageExample[1] == 0x01 &&
                  deathMessageExample[2] == 0x01 && deathMessageExample[3] == 0x02 &&
                  deathMessageExample[4] == 0x2F,
              "the death message's bytes");

// The player's chat commands, in the order the plug-in registers them; the host matches what the
// player types whatever its letter case.
enum ChatCommandId {
  commandTk,
  commandClearrr,
  commandTopkillers,
  commandTopdeaths,
  commandMykills,
  commandMydeaths,
  chatCommands
};
constexpr const char* chatCommandNames[] = {"Tk",        "Clearrr", "Topkillers",
                                            "Topdeaths", "Mykills", "Mydeaths"};
static_assert(sizeof chatCommandNames / sizeof chatCommandNames[0] == chatCommands,
              "a name for each command");

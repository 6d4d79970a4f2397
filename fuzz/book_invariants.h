// What must hold of the plug-in's tally store after every step, whatever came in: the checks the fuzz
// targets make, for any code that drives the plug-in's sources linked in. The driver keeps a Ledger
// of what went in, worked out from its own inputs (the tables tell it only whether a departed table
// was full), and asks for the first breach after each step; an empty answer means every check held.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "book_index.h"
#include "corvane.h"

namespace fuzz {

// One book's messages as the driver saw them go in.
struct BookLedger {
  int64_t counted = 0;  // since load or the last Clearrr
  // A message was counted while the departed table was full of tallies, so one may have been dropped:
  // from then on, until Clearrr, the counts may add up to less than `counted`, never to more.
  bool mayHaveDropped = false;
};

struct Ledger {
  BookLedger kills;
  BookLedger deaths;
  int64_t localKills = 0;
  int64_t localDeaths = 0;
  bool countingOn = true;
};

// What the last step was, for the checks that belong to one kind of step.
struct StepSeen {
  enum class Kind { rpc, board, other };
  Kind kind = Kind::other;
  bool rpcPassed = true;       // rpc: what the host reported
  int32_t countingBefore = 1;  // rpc: countingOn just before the delivery
};

// A player ID of a payload that holds a whole death message.
inline uint32_t playerIdOf(const std::vector<uint8_t>& payload, DeathMessageField field) {
  return readDeathMessageField(payload.data(), field);
}

// The ledger's side of the intake's contract: a death message with all its bits, both IDs below
// maxPlayers, delivered while counting is on.
inline bool isCountedMessage(const Ledger& ledger, int32_t rpcId, const std::vector<uint8_t>& payload,
                             int bitLength) {
  return ledger.countingOn && rpcId == deathMessageRpc && bitLength >= deathMessageBits &&
         payload.size() >= deathMessageBytes && playerIdOf(payload, deathKiller) < maxPlayers &&
         playerIdOf(payload, deathVictim) < maxPlayers;
}

inline bool departedIsFull(const TallyBook& book) {
  for (int row = 0; row < maxPlayers; ++row)
    if (book.departed.count[row] == 0) return false;
  return true;
}

// Call before the delivery: whether a departed table is full is read from the book as it was when the
// message came in.
inline void noteRpc(Ledger& ledger, int32_t rpcId, const std::vector<uint8_t>& payload, int bitLength,
                    uint16_t localId) {
  if (!isCountedMessage(ledger, rpcId, payload, bitLength)) return;
  if (departedIsFull(killBook)) ledger.kills.mayHaveDropped = true;
  if (departedIsFull(deathBook)) ledger.deaths.mayHaveDropped = true;
  ++ledger.kills.counted;
  ++ledger.deaths.counted;
  if (playerIdOf(payload, deathKiller) == localId) ++ledger.localKills;
  if (playerIdOf(payload, deathVictim) == localId) ++ledger.localDeaths;
}

inline void noteToggle(Ledger& ledger) { ledger.countingOn = !ledger.countingOn; }
inline void noteBoard(Ledger& ledger) { ledger.countingOn = true; }
inline void noteClear(Ledger& ledger) { ledger.kills = ledger.deaths = BookLedger{}; }

namespace detail {

// The checks run over all 4096 rows after every step and were most of each run's time. So the name
// bytes are read a word at a time, plain loops stand in for strcmp (which the sanitizers intercept),
// and AddressSanitizer leaves alone these reads, which stay within the tables by construction.
#define CORVANE_UNCHECKED_READS __attribute__((no_sanitize("address")))

// The rows whose name slot holds a byte that is not zero.
CORVANE_UNCHECKED_READS inline std::bitset<tableRows> rowsWithNameBytes(const TallyTable& table) {
  static_assert(sizeof table.name % sizeof(uint64_t) == 0, "the name block is whole words");
  const char* block = table.name[0];
  std::bitset<tableRows> rows;
  for (std::size_t at = 0; at < sizeof table.name; at += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, block + at, sizeof word);
    if (word == 0) continue;
    for (std::size_t byte = at; byte < at + sizeof word; ++byte)
      if (block[byte] != '\0') rows.set(byte / nameSlotSize);
  }
  return rows;
}

inline bool nameBefore(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return uint8_t(*a) < uint8_t(*b);
}

// A NUL within the slot, and nothing but zeros after it: the intake stores and compares whole slots.
CORVANE_UNCHECKED_READS inline bool slotEndsInZeros(const char (&slot)[nameSlotSize]) {
  int at = 0;
  while (at < nameSlotSize && slot[at] != '\0') ++at;
  if (at == nameSlotSize) return false;
  for (; at < nameSlotSize; ++at)
    if (slot[at] != '\0') return false;
  return true;
}

inline std::string where(const std::string& table, int row) { return table + " row " + std::to_string(row); }

CORVANE_UNCHECKED_READS inline std::string tableBreach(const TallyTable& table, const std::string& tableName,
                                                       int64_t& total, std::vector<const char*>& names) {
  const std::bitset<tableRows> named = rowsWithNameBytes(table);
  for (int row = 0; row < tableRows; ++row) {
    const int32_t count = table.count[row];
    // Only one way round: an ID nobody holds counts under a null name and colour 0, so a row with a
    // count may look empty.
    if (count == 0) {
      if (table.color[row] != 0 || named[row])
        return where(tableName, row) + ": count 0 but a colour or name left behind";
      continue;
    }
    if (count < 0) return where(tableName, row) + ": count " + std::to_string(count) + " is negative";
    if (row >= maxPlayers) return where(tableName, row) + ": a row past the player IDs is not empty";
    if (!slotEndsInZeros(table.name[row]))
      return where(tableName, row) + ": the name slot has no NUL in its 25 bytes, or bytes after it";
    total += count;
    if (named[row]) names.push_back(table.name[row]);
  }
  return {};
}

inline std::string bookBreach(const TallyBook& book, const char* bookName, const BookLedger& ledger) {
  int64_t total = 0;
  std::vector<const char*> names;
  std::string breach = tableBreach(book.current, std::string(bookName) + " current", total, names);
  if (breach.empty()) breach = tableBreach(book.departed, std::string(bookName) + " departed", total, names);
  if (!breach.empty()) return breach;

  std::sort(names.begin(), names.end(), nameBefore);
  const auto twice = std::adjacent_find(names.begin(), names.end(), [](const char* a, const char* b) {
    return !nameBefore(a, b) && !nameBefore(b, a);
  });
  if (twice != names.end()) return std::string(bookName) + ": the name \"" + *twice + "\" stands in two rows";

  if (total > ledger.counted || (!ledger.mayHaveDropped && total != ledger.counted))
    return std::string(bookName) + ": the counts add up to " + std::to_string(total) + ", but " +
           std::to_string(ledger.counted) + " messages were counted" +
           (ledger.mayHaveDropped ? " (a tally may have been dropped, so at most that)" : "");

  const std::string indexBreach = indexFault(book);
  if (!indexBreach.empty()) return std::string(bookName) + " index: " + indexBreach;
  return {};
}

}  // namespace detail

// The checks that belong to the step just made: an RPC is let through and leaves countingOn as it was;
// a board request leaves counting on.
inline std::string stepBreach(const StepSeen& step) {
  if (step.kind == StepSeen::Kind::rpc) {
    if (!step.rpcPassed) return "an RPC was not let through";
    if (countingOn != step.countingBefore)
      return "an RPC changed countingOn from " + std::to_string(step.countingBefore) + " to " +
             std::to_string(countingOn);
  }
  if (step.kind == StepSeen::Kind::board && countingOn != 1)
    return "countingOn is " + std::to_string(countingOn) + " after a board request";
  return {};
}

// The checks of the whole store against the ledger.
inline std::string storeBreach(const Ledger& ledger) {
  if (countingOn != (ledger.countingOn ? 1 : 0))
    return "countingOn is " + std::to_string(countingOn) + ", but the commands left it " +
           (ledger.countingOn ? "on" : "off");
  if (localKills != ledger.localKills || localDeaths != ledger.localDeaths)
    return "local counts " + std::to_string(localKills) + "/" + std::to_string(localDeaths) + ", but " +
           std::to_string(ledger.localKills) + "/" + std::to_string(ledger.localDeaths) +
           " counted messages named the local ID";
  std::string breach = detail::bookBreach(killBook, "kill book", ledger.kills);
  if (breach.empty()) breach = detail::bookBreach(deathBook, "death book", ledger.deaths);
  return breach;
}

// The first breach after a step, or empty.
inline std::string firstBreach(const Ledger& ledger, const StepSeen& step) {
  const std::string breach = stepBreach(step);
  return breach.empty() ? storeBreach(ledger) : breach;
}

}  // namespace fuzz

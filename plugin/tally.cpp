// The tally store and the intake of the server's death messages.
#include <algorithm>
#include <cstring>

#include "corvane.h"

TallyBook killBook;
TallyBook deathBook;
int32_t localKills = 0;
int32_t localDeaths = 0;
int32_t countingOn = 1;

namespace {

bool sameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void moveRow(TallyTable& from, int fromRow, TallyTable& to, int toRow) {
  to.count[toRow] = from.count[fromRow];
  to.color[toRow] = from.color[fromRow];
  std::memcpy(to.name[toRow], from.name[fromRow], nameSlotSize);
  emptyRow(from, fromRow);
}

// The index. A row is named by its code: current row r is r, departed row r is tableRows + r.
constexpr int indexMask = nameIndexSlots - 1;
constexpr uint16_t freeSlot = 0;

constexpr int departedCode(int row) { return tableRows + row; }
TallyTable& tableOf(TallyBook& book, int code) { return code < tableRows ? book.current : book.departed; }
const TallyTable& tableOf(const TallyBook& book, int code) {
  return code < tableRows ? book.current : book.departed;
}
int rowOf(int code) { return code % tableRows; }
const char* nameOfCode(const TallyBook& book, int code) { return tableOf(book, code).name[rowOf(code)]; }
int codeIn(const BookIndex& index, int slot) { return index.nameSlot[slot] - 1; }

// FNV-1a: short names, no allocation, and good spread for names that differ only at the end.
uint32_t nameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (; *name != '\0'; ++name) hash = (hash ^ uint8_t(*name)) * 16777619u;
  return hash;
}

// The slot that holds the name's entry, or the free slot that ends its probe.
int slotOf(const TallyBook& book, const char* name, int home) {
  int slot = home;
  for (; book.index.nameSlot[slot] != freeSlot; slot = (slot + 1) & indexMask) {
    if (sameName(nameOfCode(book, codeIn(book.index, slot)), name)) break;
  }
  return slot;
}

// Frees a slot. Later entries of its probe run move up into the hole when their home allows, so that
// every entry stays reachable from its home slot without markers for removed entries.
void freeIndexSlot(TallyBook& book, int slot) {
  BookIndex& index = book.index;
  int hole = slot;
  for (int next = (hole + 1) & indexMask; index.nameSlot[next] != freeSlot; next = (next + 1) & indexMask) {
    const int home = indexHomeSlot(nameOfCode(book, codeIn(index, next)));
    if (((next - home) & indexMask) >= ((next - hole) & indexMask)) {
      index.nameSlot[hole] = index.nameSlot[next];
      hole = next;
    }
  }
  index.nameSlot[hole] = freeSlot;
}

// After any change of a departed row's count.
void refreshLowest(TallyBook& book, int row) {
  const int block = row / departedBlockRows;
  const int32_t* first = book.departed.count + block * departedBlockRows;
  const int rows = std::min(departedBlockRows, maxPlayers - block * departedBlockRows);
  book.index.departedLowest[block] = *std::min_element(first, first + rows);
}

// Where a retiring row goes: its own departed row if free, else the first free one. When none is free,
// the smallest set-aside tally makes room, but only for a larger one; -1 when the retiring row is dropped.
// Counts are never negative, so the first row with the lowest count is the first free row if any is.
int departedRowFor(const TallyBook& book, int id, int32_t retiringCount) {
  const TallyTable& departed = book.departed;
  if (departed.count[id] == 0) return id;
  const int32_t* lowest = book.index.departedLowest;
  const int block = int(std::min_element(lowest, lowest + departedBlocks) - lowest);
  const int32_t* first = departed.count + block * departedBlockRows;
  const int rows = std::min(departedBlockRows, maxPlayers - block * departedBlockRows);
  const int row = int(std::min_element(first, first + rows) - departed.count);
  if (departed.count[row] == 0) return row;
  return retiringCount > departed.count[row] ? row : -1;
}

// Empties a row whose index entry, if it has one, is at `slot` (-1 for a row with the empty name).
void dropRowAt(TallyBook& book, int code, int slot) {
  if (slot >= 0) freeIndexSlot(book, slot);
  emptyRow(tableOf(book, code), rowOf(code));
  if (code >= tableRows) refreshLowest(book, rowOf(code));
}

void dropRow(TallyBook& book, int code) {
  const char* name = nameOfCode(book, code);
  dropRowAt(book, code, name[0] != '\0' ? slotOf(book, name, indexHomeSlot(name)) : -1);
}

// Current row `id` belongs to somebody else: its tally is set aside, or dropped when the departed table
// has no room for it.
void retire(TallyBook& book, int id) {
  const int to = departedRowFor(book, id, book.current.count[id]);
  if (to < 0) {
    dropRow(book, id);
    return;
  }
  if (book.departed.count[to] > 0) dropRow(book, departedCode(to));
  const char* name = book.current.name[id];
  if (name[0] != '\0')
    book.index.nameSlot[slotOf(book, name, indexHomeSlot(name))] = uint16_t(departedCode(to) + 1);
  moveRow(book.current, id, book.departed, to);
  refreshLowest(book, to);
}

}  // namespace

int indexHomeSlot(const char* name) { return int(nameHash(name) & indexMask); }

// Stored and compared alike, so a long name is one player, not a new one each message.
void takeHostName(char (&slot)[nameSlotSize], const char* hostName) {
  std::memset(slot, 0, sizeof slot);
  if (hostName != nullptr) std::strncpy(slot, hostName, nameLength);
}

void emptyRow(TallyTable& table, int row) {
  table.count[row] = 0;
  table.color[row] = 0;
  std::memset(table.name[row], 0, nameSlotSize);
}

// One counted message names `id` in this book's role. The player's row elsewhere in the book joins the
// player's row, and a row at `id` that belongs to somebody else is set aside, so no tally is lost while
// the departed table has room. A non-empty name stands in at most one row of a book, which the index
// relies on and this keeps.
void countInBook(TallyBook& book, uint16_t id, const char* hostName, uint32_t hostColor) {
  char name[nameSlotSize];
  takeHostName(name, hostName);
  const bool named = name[0] != '\0';
  const int home = named ? indexHomeSlot(name) : 0;

  int32_t gathered = 0;
  uint32_t gatheredColor = hostColor;
  if (named) {
    const int slot = slotOf(book, name, home);
    const int code = codeIn(book.index, slot);
    if (code >= 0 && code != id) {
      const TallyTable& table = tableOf(book, code);
      gathered = table.count[rowOf(code)];
      gatheredColor = table.color[rowOf(code)];
      dropRowAt(book, code, slot);
    }
  }

  TallyTable& current = book.current;
  if (current.count[id] > 0 && !sameName(current.name[id], name)) retire(book, id);

  if (current.count[id] == 0) {
    current.color[id] = gatheredColor;
    std::memcpy(current.name[id], name, nameSlotSize);
    if (named) book.index.nameSlot[slotOf(book, name, home)] = uint16_t(id + 1);
  }
  current.count[id] += gathered + 1;
}

bool readDeathMessage(stRakNetHookParams* params, DeathMessage& message) {
  if (params->packetId != message.rpcId) {
    message = DeathMessage{0, 0, 0, 0};
    return false;
  }
  // The fields in the wire's order; each one's bytes land in memory order, as the server wrote them.
  unsigned char* field[deathMessageFields] = {};
  field[deathKiller] = reinterpret_cast<unsigned char*>(&message.killerId);
  field[deathVictim] = reinterpret_cast<unsigned char*>(&message.victimId);
  field[deathReason] = &message.reason;
  BitStream* stream = params->bitStream;
  stream->ResetReadPointer();
  for (int at = 0; at < deathMessageFields; ++at)
    if (!stream->ReadBits(field[at], deathMessageFieldBits[at], true)) return false;
  return true;
}

bool CORVANE_HOST_CALLBACK onIncomingRpc(stRakNetHookParams* params) {
  if (params->packetId != deathMessageRpc || countingOn != 1) return true;
  countingOn = 0;

  DeathMessage message{deathMessageRpc, 0, 0, 0};
  const bool complete = readDeathMessage(params, message);
  const uint16_t killer = message.killerId;
  const uint16_t victim = message.victimId;
  if (complete && killer < maxPlayers && victim < maxPlayers) {
    const uint16_t local = hostLocalPlayerId();
    if (killer == local) ++localKills;
    if (victim == local) ++localDeaths;
    countInBook(killBook, killer, hostPlayerName(killer), hostPlayerColor(killer));
    countInBook(deathBook, victim, hostPlayerName(victim), hostPlayerColor(victim));
  }

  countingOn = 1;
  return true;
}

void CORVANE_HOST_CALLBACK cmdClear(std::string) {
  // All bytes zero is the empty book, its index included.
  for (TallyBook* book : {&killBook, &deathBook}) std::memset(book, 0, sizeof *book);
}

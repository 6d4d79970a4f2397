// The tally store and the intake of the server's death messages.
#include <cstring>

#include "corvane.h"

TallyBook killBook;
TallyBook deathBook;
int32_t localKills = 0;
int32_t localDeaths = 0;
int32_t countingOn = 1;

namespace {

// The host's name as the books keep it: absent is empty, longer than a slot is cut, the rest of the
// slot is zero. Stored and compared alike, so a long name is one player, not a new one each message.
void takeHostName(char (&slot)[nameSlotSize], const char* hostName) {
  std::memset(slot, 0, sizeof slot);
  if (hostName != nullptr) std::strncpy(slot, hostName, nameLength);
}

bool sameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void emptyRow(TallyTable& table, int row) {
  table.count[row] = 0;
  table.color[row] = 0;
  std::memset(table.name[row], 0, nameSlotSize);
}

void moveRow(TallyTable& from, int fromRow, TallyTable& to, int toRow) {
  to.count[toRow] = from.count[fromRow];
  to.color[toRow] = from.color[fromRow];
  std::memcpy(to.name[toRow], from.name[fromRow], nameSlotSize);
  emptyRow(from, fromRow);
}

// Where a retiring row goes: its own departed row if free, else the first free one. When none is free,
// the smallest set-aside tally makes room, but only for a larger one; -1 when the retiring row is dropped.
int departedRowFor(const TallyTable& departed, int id, int32_t retiringCount) {
  if (departed.count[id] == 0) return id;
  for (int row = 0; row < maxPlayers; ++row)
    if (departed.count[row] == 0) return row;
  int smallest = 0;
  for (int row = 1; row < maxPlayers; ++row)
    if (departed.count[row] < departed.count[smallest]) smallest = row;
  return retiringCount > departed.count[smallest] ? smallest : -1;
}

}  // namespace

// One counted message names `id` in this book's role. Every other row holding the player's name joins
// the player's row, and a row at `id` that belongs to somebody else is set aside, so no tally is lost
// while the departed table has room.
void countInBook(TallyBook& book, uint16_t id, const char* hostName, uint32_t hostColor) {
  char name[nameSlotSize];
  takeHostName(name, hostName);

  int32_t gathered = 0;
  uint32_t gatheredColor = hostColor;
  if (name[0] != '\0') {
    for (TallyTable* table : {&book.current, &book.departed}) {
      for (int row = 0; row < maxPlayers; ++row) {
        if (table == &book.current && row == id) continue;
        if (table->count[row] > 0 && sameName(table->name[row], name)) {
          gathered += table->count[row];
          gatheredColor = table->color[row];
          emptyRow(*table, row);
        }
      }
    }
  }

  TallyTable& current = book.current;
  if (current.count[id] > 0 && !sameName(current.name[id], name)) {
    const int to = departedRowFor(book.departed, id, current.count[id]);
    if (to >= 0)
      moveRow(current, id, book.departed, to);
    else
      emptyRow(current, id);
  }

  if (current.count[id] == 0) {
    current.color[id] = gatheredColor;
    std::memcpy(current.name[id], name, nameSlotSize);
  }
  current.count[id] += gathered + 1;
}

bool readDeathMessage(stRakNetHookParams* params, DeathMessage& message) {
  if (params->packetId != message.rpcId) {
    message = DeathMessage{0, 0, 0, 0};
    return false;
  }
  BitStream* stream = params->bitStream;
  stream->ResetReadPointer();
  return stream->ReadBits(reinterpret_cast<unsigned char*>(&message.killerId), 16, true) &&
         stream->ReadBits(reinterpret_cast<unsigned char*>(&message.victimId), 16, true) &&
         stream->ReadBits(&message.reason, 8, true);
}

bool onIncomingRpc(stRakNetHookParams* params) {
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

TallyRow readRow(const TallyTable& table, int row) {
  TallyRow value{table.count[row], table.color[row], {}};
  std::memcpy(value.name, table.name[row], nameSlotSize);
  return value;
}

void cmdClear(std::string) {
  for (TallyBook* book : {&killBook, &deathBook}) {
    book->current = TallyTable{};
    book->departed = TallyTable{};
  }
}

// The intake as it was before the name index, finding a player's rows by a pass over both tables. The
// index must change how fast the rows are found and nothing else: the tally tests count every message
// in both and compare the books, and the benchmark measures what the pass costs.
#pragma once

#include <cstdint>
#include <cstring>

#include "corvane.h"

namespace scanning {

inline int departedRowFor(const TallyTable& departed, int id, int32_t retiringCount) {
  if (departed.count[id] == 0) return id;
  for (int row = 0; row < maxPlayers; ++row)
    if (departed.count[row] == 0) return row;
  int smallest = 0;
  for (int row = 1; row < maxPlayers; ++row)
    if (departed.count[row] < departed.count[smallest]) smallest = row;
  return retiringCount > departed.count[smallest] ? smallest : -1;
}

inline void countInBook(TallyBook& book, uint16_t id, const char* hostName, uint32_t hostColor) {
  char name[nameSlotSize];
  takeHostName(name, hostName);
  int32_t gathered = 0;
  uint32_t gatheredColor = hostColor;
  if (name[0] != '\0') {
    for (TallyTable* table : {&book.current, &book.departed})
      for (int row = 0; row < maxPlayers; ++row) {
        if (table == &book.current && row == id) continue;
        if (table->count[row] > 0 && std::strcmp(table->name[row], name) == 0) {
          gathered += table->count[row];
          gatheredColor = table->color[row];
          emptyRow(*table, row);
        }
      }
  }
  TallyTable& current = book.current;
  if (current.count[id] > 0 && std::strcmp(current.name[id], name) != 0) {
    const int to = departedRowFor(book.departed, id, current.count[id]);
    if (to >= 0) {
      book.departed.count[to] = current.count[id];
      book.departed.color[to] = current.color[id];
      std::memcpy(book.departed.name[to], current.name[id], nameSlotSize);
    }
    emptyRow(current, id);
  }
  if (current.count[id] == 0) {
    current.color[id] = gatheredColor;
    std::memcpy(current.name[id], name, nameSlotSize);
  }
  current.count[id] += gathered + 1;
}

}  // namespace scanning

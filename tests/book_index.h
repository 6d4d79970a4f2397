// A book's index beside its rows, for the tests, the benchmark and the fuzz targets: made anew for rows
// that they wrote themselves, and checked for books that the intake wrote.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "corvane.h"

// A row's code as in BookIndex: current row r is r, departed row r is tableRows + r.
inline const TallyTable& tableOfCode(const TallyBook& book, int code) {
  return code < tableRows ? book.current : book.departed;
}
inline int rowOfCode(int code) { return code % tableRows; }

// Calls `visit(code, name)` for each row that the index enters: a row with a count and a name.
template <typename Visit>
void forEachIndexedRow(const TallyBook& book, Visit visit) {
  for (int code = 0; code < 2 * tableRows; ++code) {
    const TallyTable& table = tableOfCode(book, code);
    const int row = rowOfCode(code);
    if (table.count[row] != 0 && table.name[row][0] != '\0') visit(code, table.name[row]);
  }
}

// The code of the row that the index finds by `name`, or -1, as BookIndex lays out the slots: the probe
// from the name's home slot to the first free slot.
inline int findNamedRow(const TallyBook& book, const char* name) {
  for (int slot = indexHomeSlot(name); book.index.nameSlot[slot] != 0; slot = (slot + 1) % nameIndexSlots) {
    const int code = book.index.nameSlot[slot] - 1;  // as indexBook writes it
    if (std::strcmp(tableOfCode(book, code).name[rowOfCode(code)], name) == 0) return code;
  }
  return -1;
}

// Makes the index anew from the rows, as the intake would keep it for them. A book holds each non-empty
// name once, so every named row takes the first free slot of its probe.
inline void indexBook(TallyBook& book) {
  book.index = BookIndex{};
  forEachIndexedRow(book, [&book](int code, const char* name) {
    int slot = indexHomeSlot(name);
    while (book.index.nameSlot[slot] != 0) slot = (slot + 1) % nameIndexSlots;
    book.index.nameSlot[slot] = uint16_t(code + 1);
  });
  for (int block = 0; block < departedBlocks; ++block) {
    const int32_t* first = book.departed.count + block * departedBlockRows;
    book.index.departedLowest[block] =
        *std::min_element(first, first + std::min(departedBlockRows, maxPlayers - block * departedBlockRows));
  }
}

// The index holds the book's named rows and nothing else, each found from its name, and the lowest
// count of each block of departed rows.
inline std::string indexFault(const TallyBook& book) {
  int namedRows = 0;
  std::string lost;
  forEachIndexedRow(book, [&](int code, const char* name) {
    ++namedRows;
    if (lost.empty() && findNamedRow(book, name) != code)
      lost = "row code " + std::to_string(code) + " ('" + name + "') is not found by its name";
  });
  if (!lost.empty()) return lost;
  int entries = 0;
  for (uint16_t slot : book.index.nameSlot) entries += slot != 0;
  if (entries != namedRows)
    return std::to_string(entries) + " index entries for " + std::to_string(namedRows) + " named rows";
  for (int block = 0; block < departedBlocks; ++block) {
    int32_t lowest = INT32_MAX;
    for (int row = block * departedBlockRows; row < std::min((block + 1) * departedBlockRows, maxPlayers);
         ++row)
      lowest = std::min(lowest, book.departed.count[row]);
    if (book.index.departedLowest[block] != lowest)
      return "departed block " + std::to_string(block) + " has lowest count " + std::to_string(lowest) +
             ", the index says " + std::to_string(book.index.departedLowest[block]);
  }
  return {};
}

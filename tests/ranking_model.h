// The ranking a board must equal, done the slow way: 1024 full passes of neighbour exchanges over each
// table, the top ten of each into the board, then 20 passes over the board. The board tests check the
// real ranking against it; the benchmark measures what the slow way would cost.
#pragma once

#include <cstring>
#include <memory>
#include <utility>

#include "corvane.h"

namespace model {

// A row's name moves as its whole slot: the book's slots are zero past the name, so a board row is
// expected to be too, whatever an earlier build left there.
template <int Rows, typename Rowset>
void exchangeSort(Rowset& rows, int passes) {
  for (int pass = 0; pass < passes; ++pass)
    for (int k = 0; k < Rows - 1; ++k)
      if (rows.count[k + 1] > rows.count[k]) {
        std::swap(rows.count[k], rows.count[k + 1]);
        std::swap(rows.color[k], rows.color[k + 1]);
        char slot[nameSlotSize];
        std::memcpy(slot, rows.name[k], nameSlotSize);
        std::memcpy(rows.name[k], rows.name[k + 1], nameSlotSize);
        std::memcpy(rows.name[k + 1], slot, nameSlotSize);
      }
}

inline void rankTable(TallyTable& table) { exchangeSort<tableRows>(table, tableRows); }

// The board of `book`, ranked in `scratch`, a copy of the book made here.
inline void rankBoard(const TallyBook& book, TallyBook& scratch, Board& board) {
  scratch = book;
  rankTable(scratch.current);
  rankTable(scratch.departed);
  for (int row = 0; row < boardShownRows; ++row) {
    const TallyTable* from[] = {&scratch.current, &scratch.departed};
    for (int half = 0; half < 2; ++half) {
      const int at = half * boardShownRows + row;
      board.count[at] = from[half]->count[row];
      board.color[at] = from[half]->color[row];
      std::memcpy(board.name[at], from[half]->name[row], nameSlotSize);
    }
  }
  exchangeSort<boardRows>(board, boardRows);
}

inline Board modelBoard(const TallyBook& book) {
  auto scratch = std::make_unique<TallyBook>();
  Board board{};
  rankBoard(book, *scratch, board);
  return board;
}

}  // namespace model

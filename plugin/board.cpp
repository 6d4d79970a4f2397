// The leaderboards: ranking a book into a board of twenty rows, and the list dialog that shows ten.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "corvane.h"
#include "cp1251.h"

Board killBoard;
Board deathBoard;
char killText[killTextSize];
char deathText[deathTextSize];

namespace {

// Ranks are by count, highest first; equal counts keep their order, lower row first. Only the top ten of
// a table can reach a board, so one pass keeps them in a short sorted list instead of sorting the table,
// and it looks at rows in blocks: a block whose highest count cannot enter the list is passed over
// whole. Counts that rise with the row would still enter one after another, so a floor from the
// blocks' highest counts keeps all but the last few blocks out first.
constexpr int blockRows = 16;
constexpr int blocks = tableRows / blockRows;
static_assert(blocks * blockRows == tableRows && blocks >= boardShownRows, "blocks cover the table");

void topTen(const int32_t (&count)[tableRows], int (&rows)[boardShownRows]) {
  int32_t highest[blocks];
  for (int block = 0; block < blocks; ++block) {
    const int32_t* first = count + block * blockRows;
    int32_t blockHighest = INT32_MIN;
    for (int at = 0; at < blockRows; ++at) blockHighest = std::max(blockHighest, first[at]);
    highest[block] = blockHighest;
  }
  // Ten blocks hold a count at least this high, so ten rows do: a row below it cannot reach the ten.
  int32_t ranked[blocks];
  std::copy(highest, highest + blocks, ranked);
  std::nth_element(ranked, ranked + boardShownRows - 1, ranked + blocks, std::greater<int32_t>());
  const int32_t entryFloor = ranked[boardShownRows - 1];

  int32_t keptCount[boardShownRows];
  int kept = 0;
  for (int block = 0; block < blocks; ++block) {
    if (highest[block] < entryFloor || (kept == boardShownRows && highest[block] <= keptCount[kept - 1]))
      continue;
    for (int row = block * blockRows; row < (block + 1) * blockRows; ++row) {
      const int32_t value = count[row];
      if (value < entryFloor || (kept == boardShownRows && value <= keptCount[kept - 1])) continue;
      int at = kept < boardShownRows ? kept++ : kept - 1;
      for (; at > 0 && value > keptCount[at - 1]; --at) {
        rows[at] = rows[at - 1];
        keptCount[at] = keptCount[at - 1];
      }
      rows[at] = row;
      keptCount[at] = value;
    }
  }
}

void copyRow(const TallyTable& table, int row, Board& board, int at) {
  board.count[at] = table.count[row];
  board.color[at] = table.color[row];
  std::memcpy(board.name[at], table.name[row], nameSlotSize);
}

constexpr auto killLineFormat = cp1251::fromUtf8("{%s}%s {FFFFFF}Убил %i человек");
constexpr auto deathLineFormat = cp1251::fromUtf8("{%s}%s {FFFFFF}умер %i раз");
constexpr auto boardCaption = cp1251::fromUtf8("{FFFFFF}Corvane by{FF66FF} Irdelo");
static_assert(killLineFormat.size == 30 && deathLineFormat.size == 26, "board line formats");

// The longest line puts six hex digits, a full name and an eleven-character count in place of the
// format's two %s and one %i; nine separators and the NUL come on top.
constexpr int longestText(int lineFormatSize) {
  return boardShownRows * (lineFormatSize - 6 + 6 + nameLength + 11) + 5 * 5 + 4 * 2 + 1;
}

constexpr uint16_t boardDialogId = 729;
constexpr const char* boardButton = " ";
static_assert(longestText(int(killLineFormat.size)) == 684 && longestText(int(deathLineFormat.size)) == 644,
              "longest board texts");
static_assert(longestText(int(killLineFormat.size)) <= killTextSize, "kill board text fits");
static_assert(longestText(int(deathLineFormat.size)) <= deathTextSize, "death board text fits");

// Lines 1 to 5 end in four spaces, lines 6 to 9 in a tab, each before its line feed; line 10 in nothing.
const char* lineEnd(int row) { return row < 5 ? "    \n" : row < 9 ? "\t\n" : ""; }

}  // namespace

// Board rows 0 to 9 are the current table's top ten, rows 10 to 19 the departed table's, and the twenty
// are ranked again: a merge in which a current row stands before a departed row of the same count.
void buildBoard(const TallyBook& book, Board& board) {
  countingOn = 0;

  int currentTop[boardShownRows];
  int departedTop[boardShownRows];
  topTen(book.current.count, currentTop);
  topTen(book.departed.count, departedTop);

  int c = 0, d = 0;
  for (int at = 0; at < boardRows; ++at) {
    const bool takeCurrent =
        d == boardShownRows ||
        (c < boardShownRows && book.current.count[currentTop[c]] >= book.departed.count[departedTop[d]]);
    if (takeCurrent)
      copyRow(book.current, currentTop[c++], board, at);
    else
      copyRow(book.departed, departedTop[d++], board, at);
  }

  countingOn = 1;
}

std::string colorHex(const Board& board, uint16_t row) {
  unsigned char alpha, red, green, blue;
  hostSplitColor(board.color[row], alpha, red, green, blue);
  char hex[7];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", red, green, blue);
  return hex;
}

void showBoard(const Board& board) {
  const bool kills = &board == &killBoard;
  const char* lineFormat = kills ? killLineFormat.c_str() : deathLineFormat.c_str();
  char* text = kills ? killText : deathText;
  const int textSize = kills ? killTextSize : deathTextSize;

  std::string colors[boardShownRows];
  for (int row = 0; row < boardShownRows; ++row) colors[row] = colorHex(board, uint16_t(row));

  int length = 0;
  for (int row = 0; row < boardShownRows; ++row) {
    length += std::snprintf(text + length, size_t(textSize - length), lineFormat, colors[row].c_str(),
                            board.name[row], board.count[row]);
    length += std::snprintf(text + length, size_t(textSize - length), "%s", lineEnd(row));
  }

  hostShowListDialog(boardDialogId, boardCaption.c_str(), text, boardButton, boardButton);
}

void CORVANE_HOST_CALLBACK cmdTopKillers(std::string) {
  buildBoard(killBook, killBoard);
  showBoard(killBoard);
}

void CORVANE_HOST_CALLBACK cmdTopDeaths(std::string) {
  buildBoard(deathBook, deathBoard);
  showBoard(deathBoard);
}

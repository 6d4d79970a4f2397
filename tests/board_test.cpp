// The boards: the ranking checked against a literal model of the exchange sort it replaces, and the
// dialog text byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "corvane.h"
#include "cp1251.h"
#include "load_state.h"
#include "ranking_model.h"
#include "simhost.h"

namespace {

// Drives the board code from tally rows to dialog text. Ranking tests fill the global kill and
// death books with putRow or BookMaker, run buildBoard, and compare every stored row with a board
// written by hand or computed by the model. Dialog tests either write board rows directly and show
// them, or run a command handler, then read back the dialog event that the simulated host
// recorded. Books, boards and recorded events are shared state: the fixture restores it before
// each test, and a loop that shows one dialog per case must call simhost::reset before each.
constexpr int32_t lowestCount = std::numeric_limits<int32_t>::min();
constexpr int32_t highestCount = std::numeric_limits<int32_t>::max();
constexpr uint16_t boardDialogId = 729;
constexpr int listStyle = 2;
constexpr int boardLineFeeds = boardShownRows - 1;

class BoardTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, but the books, boards and counters are
  // globals that would carry rows from one test into the next.
  void SetUp() override { restoreLoadState(); }
};

// What a board build must leave alone: both books and the local counters.
struct Tallies {
  TallyBook kills;
  TallyBook deaths;
  int32_t localKills;
  int32_t localDeaths;
};

// The initialisers follow the member order of Tallies. Both books have one type and both counters
// another, so a swapped pair would still compile.
void copyTallies(Tallies& copy) { copy = Tallies{killBook, deathBook, localKills, localDeaths}; }

bool talliesUnchanged(const Tallies& before) {
  // The comparison takes in the whole book, its index included, so a build that disturbed more
  // than the rows is caught too.
  return std::memcmp(&before.kills, &killBook, sizeof killBook) == 0 &&
         std::memcmp(&before.deaths, &deathBook, sizeof deathBook) == 0 && before.localKills == localKills &&
         before.localDeaths == localDeaths;
}

// A table row or a board row, the name zero-padded as the store keeps it.
template <typename Rowset>
void putRow(Rowset& rows, int row, int32_t count, uint32_t color, const std::string& name) {
  // Board and TallyTable share these member names, which lets one template fill both. Only the row
  // is written; a book's index is not brought up to date.
  rows.count[row] = count;
  rows.color[row] = color;
  takeHostName(rows.name[row], name.c_str());
}

std::string slotBytes(const char (&slot)[nameSlotSize]) {
  std::string hex;
  char byte[4];
  for (char c : slot) {
    // Without the cast, a byte such as 0xC6 in a signed char would widen to ffffffc6 and be cut to
    // "fff" by the four-byte buffer.
    std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(c));
    hex += byte;
  }
  return hex;
}

::testing::AssertionResult sameBoard(const Board& expected, const Board& actual) {
  // All boardRows rows count, not just the shown ones, and each name is compared over its full
  // slot, so bytes of an older, longer name after the terminating zero are a difference.
  for (int row = 0; row < boardRows; ++row) {
    if (expected.count[row] == actual.count[row] && expected.color[row] == actual.color[row] &&
        std::memcmp(expected.name[row], actual.name[row], nameSlotSize) == 0)
      continue;
    return ::testing::AssertionFailure()
           << "board row " << row << ": expected count " << expected.count[row] << ", colour "
           << expected.color[row] << ", name " << slotBytes(expected.name[row]) << "; got count "
           << actual.count[row] << ", colour " << actual.color[row] << ", name "
           << slotBytes(actual.name[row]);
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------------
// Random books: the shapes that break a shortcut ranking. Many ties, and ties across the two tables at
// the tenth place; counts at both ends of the signed range (a board must rank what it is given, even
// counts the intake never makes); names up to the full 24 bytes, upper-half bytes included.

class BookMaker {
 public:
  // A fixed seed gives the same sequence of books on each run with the same standard library, so a
  // reported book number can be reproduced.
  explicit BookMaker(uint32_t seed) : random(seed) {}

  // Replaces the whole book. Both tables draw from one count style, which makes equal counts
  // across the tables likely. No index is made for the rows, and a name may occur twice, so these
  // books suit ranking and not lookup by name.
  void fill(TallyBook& book) {
    book = TallyBook{};
    const int countStyle = pick(0, 4);
    fillTable(book.current, countStyle);
    if (pick(0, 4) != 0) fillTable(book.departed, countStyle);
    // The same player in both tables: both rows take part.
    for (int copies = pick(0, 5); copies > 0; --copies) {
      // The two rows are drawn separately, so a player usually sits at different rows in the two
      // tables, and the copy may overwrite a departed row filled above.
      const int from = pick(0, maxPlayers - 1), to = pick(0, maxPlayers - 1);
      if (book.current.name[from][0] == '\0') continue;
      std::memcpy(book.departed.name[to], book.current.name[from], nameSlotSize);
      // About half of the copies keep the count, giving a tie between the tables with the same
      // name and colour on both sides.
      book.departed.count[to] = pick(0, 1) ? book.current.count[from] : count(countStyle);
      book.departed.color[to] = book.current.color[from];
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  int32_t count(int style) {
    // The draw in case 2 runs over indexes 0 to 6, so its upper bound has to follow the length of
    // this list.
    static constexpr int32_t extremes[] = {lowestCount, lowestCount + 1,  -1,          0,
                                           1,           highestCount - 1, highestCount};
    switch (style) {
      case 0:  // few distinct counts: ties everywhere
        return pick(1, 4);
      case 1:  // around zero
        return pick(-3, 3);
      case 2:  // the ends of the range beside small counts
        return pick(0, 1) ? extremes[pick(0, 6)] : pick(-2, 5);
      case 3:  // below every empty row
        return pick(0, 1) ? pick(-3, -1) : std::uniform_int_distribution<int32_t>(lowestCount, -1)(random);
      default:
        return std::uniform_int_distribution<int32_t>(lowestCount, highestCount)(random);
    }
  }

  void fillTable(TallyTable& table, int countStyle) {
    // The sizes include none, one, both sides of the ten shown rows, and a full table. The draw
    // below covers indexes 0 to 7 and must follow the length of this list.
    static constexpr int sizes[] = {0, 1, 9, 10, 11, 20, 150, maxPlayers};
    const int filled = pick(0, 1) ? sizes[pick(0, 7)] : pick(0, maxPlayers);
    // Sometimes counts rise or fall with the row, in steps that make ties, so that whole runs of rows
    // would each displace the last.
    const int slope = pick(0, 2) == 0 ? pick(-3, 3) : 0;
    const int step = pick(1, 9);
    for (int n = 0; n < filled; ++n) {
      // A full table visits each row once. Otherwise rows are drawn with repeats, so fewer than
      // `filled` distinct rows may end up in use.
      const int row = filled == maxPlayers ? n : pick(0, maxPlayers - 1);
      // With slope 2 and step 3, rows 0 to 2 get 0, rows 3 to 5 get 2, and rows 6 to 8 get 4. A
      // slope drawn as 0 falls back to random counts.
      table.count[row] = slope != 0 ? slope * (row / step) : count(countStyle);
      table.color[row] = std::uniform_int_distribution<uint32_t>()(random);
      // A row drawn twice still holds its earlier name, whose tail would otherwise follow a
      // shorter new one.
      std::memset(table.name[row], 0, nameSlotSize);
      const int length = pick(0, 3) == 0 ? nameLength : pick(0, nameLength);
      // Bytes start at 1 because a zero would end the name early. A length of 0 leaves a nameless
      // row that still has a count.
      for (int at = 0; at < length; ++at) table.name[row][at] = static_cast<char>(pick(1, 255));
    }
  }

  std::mt19937 random;
};

TEST_F(BoardTest, BuildMatchesTheExchangeSortOnRandomBooks) {
  constexpr int books = 400;
  BookMaker maker(20261229);
  auto before = std::make_unique<Tallies>();
  for (int n = 0; n < books; ++n) {
    // Alternate the books; each board keeps what its last build wrote, as in play.
    const bool kills = n % 2 == 0;
    TallyBook& book = kills ? killBook : deathBook;
    Board& board = kills ? killBoard : deathBoard;
    maker.fill(book);
    // The model sees only the book, not the board's old contents, so anything the build fails to
    // overwrite shows up as a difference.
    const Board expected = model::modelBoard(book);
    copyTallies(*before);

    buildBoard(book, board);

    ASSERT_TRUE(sameBoard(expected, board)) << "book " << n;
    ASSERT_TRUE(talliesUnchanged(*before)) << "book " << n << " changed";
  }
}

// Two rows in each table of the kill book, and a tie between the tables: Seven 5 and Two 3 current,
// Nine 4 and One 3 departed.
void putWorkedExample() {
  putRow(killBook.current, 7, 5, 0xFF0000AA, "Seven");
  putRow(killBook.current, 2, 3, 0xFF0000BB, "Two");
  putRow(killBook.departed, 9, 4, 0xFF0000CC, "Nine");
  putRow(killBook.departed, 1, 3, 0xFF0000DD, "One");
}

TEST_F(BoardTest, WorkedExampleRanksCurrentBeforeDepartedOnEqualCounts) {
  putWorkedExample();

  buildBoard(killBook, killBoard);

  // Two and One both have 3. One has the lower row number, 1 against 2, yet comes second because
  // its row is in the departed table.
  Board expected{};
  putRow(expected, 0, 5, 0xFF0000AA, "Seven");
  putRow(expected, 1, 4, 0xFF0000CC, "Nine");
  putRow(expected, 2, 3, 0xFF0000BB, "Two");
  putRow(expected, 3, 3, 0xFF0000DD, "One");
  EXPECT_TRUE(sameBoard(expected, killBoard));
}

// Each row outranks all rows before it. With 1000 players the first line is row 999 with count
// 1000 and the tenth is row 990 with count 991.
TEST_F(BoardTest, RisingCountsComeOutReversed) {
  for (int row = 0; row < maxPlayers; ++row)
    putRow(deathBook.current, row, row + 1, 0xFF000000u | uint32_t(row), "p" + std::to_string(row));

  buildBoard(deathBook, deathBoard);

  Board expected{};
  for (int at = 0; at < boardShownRows; ++at) {
    const int row = maxPlayers - 1 - at;
    putRow(expected, at, row + 1, 0xFF000000u | uint32_t(row), "p" + std::to_string(row));
  }
  EXPECT_TRUE(sameBoard(expected, deathBoard));
}

// Rows 1000 to 1023 are empty rows like any other: a count below zero ranks under them.
TEST_F(BoardTest, NegativeCountsRankBelowEveryEmptyRow) {
  constexpr int positiveRows = 5;
  for (int row = 0; row < maxPlayers; ++row)
    putRow(killBook.current, row, row < maxPlayers - positiveRows ? -1 : 2, 0xFF000000u | uint32_t(row),
           "p" + std::to_string(row));
  putRow(killBook.departed, 0, lowestCount, 0xFF00FF00, "Low");

  buildBoard(killBook, killBoard);

  // Rows 995 to 999 tie at 2 and keep their row order. The rows after them must be empty ones with
  // count 0, which outrank all the -1 rows.
  Board expected{};
  for (int at = 0; at < positiveRows; ++at) {
    const int row = maxPlayers - positiveRows + at;
    putRow(expected, at, 2, 0xFF000000u | uint32_t(row), "p" + std::to_string(row));
  }
  EXPECT_TRUE(sameBoard(expected, killBoard));
}

TEST_F(BoardTest, EmptiedBookLeavesNothingOfTheLastBuild) {
  const std::string longName(nameLength, 'W');
  for (int row = 0; row < boardShownRows; ++row) {
    // Full-length names in the first build leave the most bytes behind, so a second build that
    // cleared only part of a slot would fail.
    putRow(killBook.current, row, 10 + row, 0xFFFFFFFF, longName);
    putRow(killBook.departed, row, 10 + row, 0xFFFFFFFF, longName);
  }
  buildBoard(killBook, killBoard);
  cmdClear("");

  buildBoard(killBook, killBoard);

  EXPECT_TRUE(sameBoard(Board{}, killBoard));
}

TEST_F(BoardTest, BuildLeavesCountingOnWhateverItWas) {
  putRow(killBook.current, 3, 2, 0xFF112233, "Someone");
  // The flag must end at exactly 1 from off, on and a value that is neither, both through a direct
  // build and through a command.
  for (int32_t before : {0, 1, 7}) {
    countingOn = before;
    buildBoard(killBook, killBoard);
    EXPECT_EQ(1, countingOn) << "counting was " << before;
    countingOn = before;
    cmdTopDeaths("");
    EXPECT_EQ(1, countingOn) << "counting was " << before;
  }
}

// ---------------------------------------------------------------------------------------------------
// The dialog.

constexpr auto killWord = cp1251::fromUtf8(" {FFFFFF}Убил ");
// In code page 1251 each Cyrillic letter is one byte, against two in UTF-8, and the text sizes
// expected below depend on that.
constexpr auto killUnit = cp1251::fromUtf8(" человек");
constexpr auto deathWord = cp1251::fromUtf8(" {FFFFFF}умер ");
constexpr auto deathUnit = cp1251::fromUtf8(" раз");

std::string killLine(const std::string& hex, const std::string& name, int32_t count) {
  return "{" + hex + "}" + name + killWord.c_str() + std::to_string(count) + killUnit.c_str();
}

std::string deathLine(const std::string& hex, const std::string& name, int32_t count) {
  return "{" + hex + "}" + name + deathWord.c_str() + std::to_string(count) + deathUnit.c_str();
}

// Lines 1 to 5 end in four spaces, 6 to 9 in a tab, each before its line feed; line 10 in nothing.
std::string joinLines(const std::vector<std::string>& lines) {
  // The line endings add 5 * 5 + 4 * 2 = 33 bytes to any ten lines.
  std::string text;
  for (std::size_t line = 0; line < lines.size(); ++line)
    text += lines[line] + (line < 5 ? "    \n" : line < 9 ? "\t\n" : "");
  return text;
}

// The one dialog the host was asked to show since the fixture reset it.
simhost::HostEvent onlyDialog() {
  const auto dialogs = simhost::eventsOf(simhost::HostEvent::Kind::dialog);
  EXPECT_EQ(1u, dialogs.size());
  // EXPECT_EQ does not stop the test, so an empty list yields a blank dialog instead of calling
  // back() on nothing.
  return dialogs.empty() ? simhost::HostEvent(simhost::HostEvent::Kind::dialog) : dialogs.back();
}

// Shows the rows as they stand, without ranking them, so a test can place any row on any line. The
// host must hold no earlier dialog.
std::string shownText(const Board& board) {
  showBoard(board);
  return onlyDialog().text;
}

struct BoardCommand {
  ChatCommandId command;
  ChatCommandHandler handler;
};
const BoardCommand boardCommands[] = {{commandTopkillers, cmdTopKillers}, {commandTopdeaths, cmdTopDeaths}};

TEST_F(BoardTest, EitherCommandShowsListDialog729WithCaptionAndBlankButtons) {
  for (const BoardCommand& command : boardCommands) {
    SCOPED_TRACE(chatCommandNames[command.command]);
    simhost::reset();
    command.handler("");
    const simhost::HostEvent dialog = onlyDialog();
    EXPECT_EQ(boardDialogId, dialog.dialogId);
    EXPECT_EQ(listStyle, dialog.dialogStyle);
    EXPECT_EQ("{FFFFFF}Corvane by{FF66FF} Irdelo", dialog.caption);
    EXPECT_EQ(" ", dialog.button1);
    EXPECT_EQ(" ", dialog.button2);
    EXPECT_TRUE(simhost::eventsOf(simhost::HostEvent::Kind::chat).empty());
  }
}

TEST_F(BoardTest, EmptyBoardTexts) {
  struct Case {
    ChatCommandHandler command;
    std::string line;  // no colour, no name, no count
    std::size_t lineSize;
    std::size_t sizeWithNul;
  };
  // The lines are spelled out in bytes, independent of killLine, deathLine and the conversion from
  // UTF-8. A kill line has 31 bytes, so the text is 10 * 31 + 33 + 1 = 344 with its terminating
  // zero; a death line has 27, giving 304.
  const Case cases[] = {
      // "{000000} {FFFFFF}Убил 0 человек"
      {cmdTopKillers, "{000000} {FFFFFF}\xD3\xE1\xE8\xEB 0 \xF7\xE5\xEB\xEE\xE2\xE5\xEA", 31, 344},
      // "{000000} {FFFFFF}умер 0 раз"
      {cmdTopDeaths, "{000000} {FFFFFF}\xF3\xEC\xE5\xF0 0 \xF0\xE0\xE7", 27, 304},
  };
  for (const Case& c : cases) {
    const std::string& line = c.line;
    const std::string expected = line + "    \n" + line + "    \n" + line + "    \n" + line + "    \n" +
                                 line + "    \n" + line + "\t\n" + line + "\t\n" + line + "\t\n" + line +
                                 "\t\n" + line;
    ASSERT_EQ(c.lineSize, line.size());
    simhost::reset();

    c.command("");

    const std::string text = onlyDialog().text;
    EXPECT_EQ(expected, text);
    EXPECT_EQ(c.sizeWithNul, text.size() + 1);
  }
}

TEST_F(BoardTest, LongestTextsHoldEveryByte) {
  struct Case {
    Board& board;
    std::string (*line)(const std::string&, const std::string&, int32_t);
    std::size_t sizeWithNul;
  };
  // The lowest count prints as the 11 characters of -2147483648. A kill line is then 8 for the
  // tag, 24 for the name, 14 for the word, 11 for the count and 8 for the unit: 65 bytes, and 650
  // + 33 + 1 = 684. The death unit is four bytes shorter, so 610 + 33 + 1 = 644.
  for (const Case& shown : {Case{killBoard, killLine, 684}, Case{deathBoard, deathLine, 644}}) {
    simhost::reset();
    std::vector<std::string> lines;
    for (int row = 0; row < boardShownRows; ++row) {
      // 24 bytes, the last one distinct per row, so a cut or a swapped row shows.
      const std::string name = std::string(nameLength - 1, '\xC6') + char('A' + row);
      putRow(shown.board, row, lowestCount, 0xFFA0B0C0 + uint32_t(row), name);
      char hex[7];
      // Six hex digits and the terminating zero fill the buffer exactly; the last byte runs from
      // c0 to c9 along with the colour stored above.
      std::snprintf(hex, sizeof hex, "a0b0%02x", 0xC0 + row);
      lines.push_back(shown.line(hex, name, lowestCount));
    }

    const std::string text = shownText(shown.board);

    EXPECT_EQ(joinLines(lines), text);
    EXPECT_EQ(shown.sizeWithNul, text.size() + 1);
    EXPECT_EQ(boardLineFeeds, std::count(text.begin(), text.end(), '\n'));
  }
}

TEST_F(BoardTest, CommandsShowTheirOwnBookRanked) {
  // The kill and death books hold different players, so a command that ranked or showed the wrong
  // book would fail.
  putWorkedExample();
  putRow(deathBook.current, 4, 2, 0xFF123456, "Victim");

  cmdTopKillers("");
  const std::string empty = killLine("000000", "", 0);
  EXPECT_EQ(
      joinLines({killLine("0000aa", "Seven", 5), killLine("0000cc", "Nine", 4), killLine("0000bb", "Two", 3),
                 killLine("0000dd", "One", 3), empty, empty, empty, empty, empty, empty}),
      onlyDialog().text);

  simhost::reset();
  cmdTopDeaths("ignored text");
  const std::string emptyDeath = deathLine("000000", "", 0);
  EXPECT_EQ(joinLines({deathLine("123456", "Victim", 2), emptyDeath, emptyDeath, emptyDeath, emptyDeath,
                       emptyDeath, emptyDeath, emptyDeath, emptyDeath, emptyDeath}),
            onlyDialog().text);
}

TEST_F(BoardTest, ColourTagIsRedGreenBlueInLowerCaseWithoutAlpha) {
  const struct {
    uint32_t color;
    const char* hex;
  } cases[] = {
      {0x80AB12CD, "ab12cd"}, {0xFFAB12CD, "ab12cd"}, {0x00AB12CD, "ab12cd"}, {0xFF010203, "010203"},
      {0x12FFFFFF, "ffffff"}, {0xFFFFFFFF, "ffffff"}, {0xFF000000, "000000"}, {0x12345678, "345678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    simhost::reset();
    putRow(killBoard, 3, 1, c.color, "x");
    EXPECT_EQ(c.hex, colorHex(killBoard, 3));

    const std::string text = shownText(killBoard);
    const std::string lineFour = killLine(c.hex, "x", 1);
    // Row 3 is the fourth line, and both it and the line before end in four spaces, so the match
    // pins the whole line between two line feeds.
    EXPECT_NE(std::string::npos, text.find("    \n" + lineFour + "    \n")) << text;
  }
}

TEST_F(BoardTest, NamesAreInsertedVerbatim) {
  // These hold printf directives, colour tags and upper-half bytes, which would change the text if
  // a name were taken as a format. None holds a line feed, so the first one found below ends the
  // first line.
  const std::string names[] = {
      "%s%n%i%%",
      "{FF0000}Red",
      "100%",
      "a{b}c%",
      std::string(nameLength / 2, '%') + std::string(nameLength / 2, 'n'),
      "%n%n%n%n%n%n%n%n%n%n%n%n",
      cp1251::fromUtf8("Игрок_Ёжик").c_str(),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    simhost::reset();
    putRow(deathBoard, 0, 9, 0xFF445566, name);

    const std::string text = shownText(deathBoard);

    EXPECT_EQ(deathLine("445566", name, 9) + "    \n", text.substr(0, text.find('\n') + 1));
  }
}

TEST_F(BoardTest, RepeatedRequestShowsTheSameText) {
  BookMaker maker(7);
  maker.fill(killBook);
  maker.fill(deathBook);
  for (const BoardCommand& command : boardCommands) {
    SCOPED_TRACE(chatCommandNames[command.command]);
    simhost::reset();
    command.handler("");
    // The second call builds over the board that the first one left, so the texts match only if
    // old board contents have no influence. Both events are needed, hence no reset in between.
    command.handler("");
    const auto dialogs = simhost::eventsOf(simhost::HostEvent::Kind::dialog);
    ASSERT_EQ(2u, dialogs.size());
    EXPECT_EQ(dialogs[0].text, dialogs[1].text);
  }
}

}  // namespace

// The tally store and the intake of death messages, with the plug-in's tables in reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "book_index.h"
#include "corvane.h"
#include "intake_calls.h"
#include "load_state.h"
#include "scanning_intake.h"
#include "simhost.h"

namespace {

constexpr uint32_t red = 0xFFAA0000, green = 0xFF00AA00, blue = 0xFF0000AA, grey = 0x80808080;

// One step of a story: a player takes an ID, leaves it, or the server reports a death.
struct Step {
  enum class Kind { player, leave, death } kind;
  uint16_t id;  // the player's ID, or the killer's
  std::string nameOrVictim;
  uint32_t color = 0;
  uint16_t victim = 0;
};
Step player(uint16_t id, std::string name, uint32_t color) {
  return {Step::Kind::player, id, std::move(name), color};
}
Step leave(uint16_t id) { return {Step::Kind::leave, id, {}}; }
Step death(uint16_t killer, uint16_t victim) { return {Step::Kind::death, killer, {}, 0, victim}; }

void play(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::player:
        simhost::setPlayer(step.id, step.nameOrVictim, step.color);
        break;
      case Step::Kind::leave:
        simhost::removePlayer(step.id);
        break;
      case Step::Kind::death:
        ASSERT_TRUE(deliverDeath(step.id, step.victim));
        break;
    }
  }
}

// One player's tally, as a value: a row read out of a table, its name slot whole.
struct TallyRow {
  int32_t count;
  uint32_t color;
  char name[nameSlotSize];
};

TallyRow readRow(const TallyTable& table, int row) {
  TallyRow value{table.count[row], table.color[row], {}};
  std::memcpy(value.name, table.name[row], nameSlotSize);
  return value;
}

enum class Table { killCurrent, killDeparted, deathCurrent, deathDeparted };

const TallyTable& tableOf(Table which) {
  switch (which) {
    case Table::killCurrent:
      return killBook.current;
    case Table::killDeparted:
      return killBook.departed;
    case Table::deathCurrent:
      return deathBook.current;
    case Table::deathDeparted:
      return deathBook.departed;
  }
  return killBook.current;
}

const char* nameOf(Table which) {
  const char* names[] = {"kill current", "kill departed", "death current", "death departed"};
  return names[int(which)];
}

struct ExpectedRow {
  Table table;
  int row;
  int32_t count;
  std::string name;
  uint32_t color;
};

// Every row of the four tables is the expected one or empty; a name slot is compared whole, so
// nothing may linger after its NUL.
void expectTables(const std::vector<ExpectedRow>& expected, const std::string& story) {
  for (Table table : {Table::killCurrent, Table::killDeparted, Table::deathCurrent, Table::deathDeparted}) {
    std::map<int, ExpectedRow> rows;
    for (const ExpectedRow& row : expected)
      if (row.table == table) rows.emplace(row.row, row);
    for (int row = 0; row < tableRows; ++row) {
      const TallyRow actual = readRow(tableOf(table), row);
      char slot[nameSlotSize] = {};
      int32_t count = 0;
      uint32_t color = 0;
      auto found = rows.find(row);
      if (found != rows.end()) {
        std::strncpy(slot, found->second.name.c_str(), nameLength);
        count = found->second.count;
        color = found->second.color;
      }
      SCOPED_TRACE(story + ": " + nameOf(table) + " row " + std::to_string(row));
      EXPECT_EQ(actual.count, count);
      EXPECT_EQ(actual.color, color);
      EXPECT_EQ(std::memcmp(actual.name, slot, nameSlotSize), 0) << "name '" << actual.name << "'";
    }
  }
}

class Intake : public ::testing::Test {
 protected:
  void SetUp() override { restoreLoadState(); }
  void TearDown() override { restoreLoadState(); }
};

struct Story {
  const char* what;
  std::vector<Step> steps;
  std::vector<ExpectedRow> rows;
};

const std::string longName = "Abcdefghijklmnopqrstuvwxyz0123";  // 30 bytes; the slot keeps 24

const std::vector<Story> stories = {
    {"the first message gives each row its holder and a count of 1",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2)},
     {{Table::killCurrent, 1, 1, "Alice", red}, {Table::deathCurrent, 2, 1, "Bob", green}}},
    {"killer and victim at the same ID count in both books; 999 is counted",
     {player(999, "Alice", red), death(999, 999)},
     {{Table::killCurrent, 999, 1, "Alice", red}, {Table::deathCurrent, 999, 1, "Alice", red}}},
    {"the colour is taken when the row takes its holder, not refreshed",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), player(1, "Alice", blue), death(1, 2)},
     {{Table::killCurrent, 1, 2, "Alice", red}, {Table::deathCurrent, 2, 2, "Bob", green}}},
    {"a new name at the same ID sets the old tally aside",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), death(1, 2), player(1, "Alicia", blue),
      death(1, 2)},
     {{Table::killDeparted, 1, 2, "Alice", red},
      {Table::killCurrent, 1, 1, "Alicia", blue},
      {Table::deathCurrent, 2, 3, "Bob", green}}},
    {"taking the old name back brings the old tally back, and sets the other aside",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), death(1, 2), player(1, "Alicia", blue),
      death(1, 2), player(1, "Alice", grey), death(1, 2)},
     {{Table::killCurrent, 1, 3, "Alice", red},
      {Table::killDeparted, 1, 1, "Alicia", blue},
      {Table::deathCurrent, 2, 4, "Bob", green}}},
    {"a player who comes back under a new ID after the old row was retired gets the tally back",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), death(1, 2), player(1, "Carl", blue),
      death(1, 2), player(7, "Alice", grey), death(7, 2)},
     {{Table::killCurrent, 1, 1, "Carl", blue},
      {Table::killCurrent, 7, 3, "Alice", red},
      {Table::deathCurrent, 2, 4, "Bob", green}}},
    {"a player who comes back under a new ID before the old row was retired gets the tally back at once",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), death(1, 2), leave(1),
      player(7, "Alice", grey), death(7, 2)},
     {{Table::killCurrent, 7, 3, "Alice", red}, {Table::deathCurrent, 2, 3, "Bob", green}}},
    {"a give-back onto another player's row sets that player aside",
     {player(7, "Dave", green), player(2, "Bob", blue), death(7, 2), player(1, "Alice", red), death(1, 2),
      death(1, 2), player(1, "Carl", grey), death(1, 2), player(7, "Alice", grey), death(7, 2)},
     {{Table::killDeparted, 7, 1, "Dave", green},
      {Table::killCurrent, 7, 3, "Alice", red},
      {Table::killCurrent, 1, 1, "Carl", grey},
      {Table::deathCurrent, 2, 5, "Bob", blue}}},
    {"two players who leave the same ID are both kept: the later one in the first free departed row",
     {player(1, "Alice", red), player(9, "Bob", green), death(1, 9), death(1, 9), player(1, "Carl", blue),
      death(1, 9), player(1, "Dina", grey), death(1, 9)},
     {{Table::killDeparted, 1, 2, "Alice", red},
      {Table::killDeparted, 0, 1, "Carl", blue},
      {Table::killCurrent, 1, 1, "Dina", grey},
      {Table::deathCurrent, 9, 4, "Bob", green}}},
    {"the death book gives back on its own: a victim under a new ID",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), leave(2), player(3, "Bob", blue),
      death(1, 3)},
     {{Table::killCurrent, 1, 2, "Alice", red}, {Table::deathCurrent, 3, 2, "Bob", green}}},
    {"each book notices that an ID changed hands only when it names the ID in its own role",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), player(1, "Carl", blue), death(2, 1),
      death(1, 2)},
     {{Table::killDeparted, 1, 1, "Alice", red},
      {Table::killCurrent, 1, 1, "Carl", blue},
      {Table::killCurrent, 2, 1, "Bob", green},
      {Table::deathCurrent, 2, 2, "Bob", green},
      {Table::deathCurrent, 1, 1, "Carl", blue}}},
    {"an ID nobody holds keeps counting under the empty name, and the tally that stood there is set aside",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), leave(1), death(1, 2), death(1, 2)},
     {{Table::killDeparted, 1, 1, "Alice", red},
      {Table::killCurrent, 1, 2, "", 0},
      {Table::deathCurrent, 2, 3, "Bob", green}}},
    {"the empty-name tally is set aside when somebody takes the ID, and is never given back",
     {player(2, "Bob", green), death(4, 2), player(4, "Eve", red), death(4, 2), leave(4),
      player(5, "Eve", red), death(5, 2), leave(5), death(5, 2)},
     {{Table::killDeparted, 4, 1, "", 0},
      {Table::killDeparted, 5, 2, "Eve", red},
      {Table::killCurrent, 5, 1, "", 0},
      {Table::deathCurrent, 2, 4, "Bob", green}}},
    {"a name that differs only in letter case is another player",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), player(1, "alice", blue), death(1, 2)},
     {{Table::killDeparted, 1, 1, "Alice", red},
      {Table::killCurrent, 1, 1, "alice", blue},
      {Table::deathCurrent, 2, 2, "Bob", green}}},
    {"a name longer than a slot is cut to 24 bytes and stays one player",
     {player(1, longName, red), player(2, "Bob", green), death(1, 2), death(1, 2), death(1, 2)},
     {{Table::killCurrent, 1, 3, longName.substr(0, 24), red}, {Table::deathCurrent, 2, 3, "Bob", green}}},
    {"an ID above 999 on either side changes nothing; the next message counts",
     {player(1, "Alice", red), player(2, "Bob", green), death(1000, 2), death(1, 1000), death(1, 65535),
      death(65535, 65535), death(1, 2)},
     {{Table::killCurrent, 1, 1, "Alice", red}, {Table::deathCurrent, 2, 1, "Bob", green}}},
};

TEST_F(Intake, StoriesEndInTheExpectedRows) {
  for (const Story& story : stories) {
    restoreLoadState();
    play(story.steps);
    expectTables(story.rows, story.what);
    EXPECT_EQ(countingOn, 1) << story.what;
  }
}

// Whatever the story, within one book a non-empty name stands in one row at most, the counts add up to
// the messages counted, and a row is empty exactly when its count is 0.
TEST_F(Intake, NoTallyIsLostWhileTheBookHasRoom) {
  const char* names[] = {"Alice", "Bob", "Carl", "Dina", "Eve", "Fedor", "Gleb"};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  const int messages = 3000;
  for (int i = 0; i < messages; ++i) {
    // A handful of IDs and names, so that IDs change hands and names wander between IDs all the time.
    if (next(3) == 0) simhost::setPlayer(uint16_t(next(6)), names[next(7)], 0xFF000000u | next(0xFFFFFF));
    if (next(10) == 0) simhost::removePlayer(uint16_t(next(6)));
    ASSERT_TRUE(deliverDeath(uint16_t(next(6)), uint16_t(next(6))));
  }
  for (const TallyBook* book : {&killBook, &deathBook}) {
    int64_t total = 0;
    std::map<std::string, int> rowsWithName;
    for (const TallyTable* table : {&book->current, &book->departed}) {
      for (int row = 0; row < tableRows; ++row) {
        total += table->count[row];
        const bool empty =
            table->color[row] == 0 && table->name[row][0] == '\0' &&
            std::memcmp(table->name[row], std::string(nameSlotSize, '\0').data(), nameSlotSize) == 0;
        if (table->count[row] == 0) {
          EXPECT_TRUE(empty) << "row " << row << " has count 0 but is not empty";
        }
        if (row >= maxPlayers) {
          EXPECT_TRUE(empty && table->count[row] == 0) << "row " << row;
        }
        if (table->count[row] > 0 && table->name[row][0] != '\0') ++rowsWithName[table->name[row]];
      }
    }
    EXPECT_EQ(total, messages);
    for (const auto& [name, rows] : rowsWithName) EXPECT_EQ(rows, 1) << name;
  }
}

bool sameTables(const TallyBook& a, const TallyBook& b) {
  return std::memcmp(&a.current, &b.current, sizeof a.current) == 0 &&
         std::memcmp(&a.departed, &b.departed, sizeof a.departed) == 0;
}

// The intake and the scanning one side by side: the host's pool and every message go to both.
class TwinIntake {
 public:
  // Both start from the books as they are now.
  TwinIntake()
      : killModel(std::make_unique<TallyBook>(killBook)),
        deathModel(std::make_unique<TallyBook>(deathBook)) {}

  void setPlayer(uint16_t id, const std::string& name) {
    pool[id] = name;
    simhost::setPlayer(id, name, color);
  }

  void removePlayer(uint16_t id) {
    pool.erase(id);
    simhost::removePlayer(id);
  }

  void death(uint16_t killer, uint16_t victim) {
    EXPECT_TRUE(deliverDeath(killer, victim));
    scanning::countInBook(*killModel, killer, hostName(killer), hostName(killer) ? color : 0);
    scanning::countInBook(*deathModel, victim, hostName(victim), hostName(victim) ? color : 0);
  }

  // The same rows in both, and each book's index in step with its rows.
  ::testing::AssertionResult agree() const {
    if (!sameTables(killBook, *killModel)) return ::testing::AssertionFailure() << "the kill books differ";
    if (!sameTables(deathBook, *deathModel)) return ::testing::AssertionFailure() << "the death books differ";
    for (const TallyBook* book : {&killBook, &deathBook}) {
      const std::string fault = indexFault(*book);
      if (!fault.empty())
        return ::testing::AssertionFailure() << (book == &killBook ? "kill" : "death") << " index: " << fault;
    }
    return ::testing::AssertionSuccess();
  }

 private:
  const char* hostName(uint16_t id) const {
    auto found = pool.find(id);
    return found == pool.end() ? nullptr : found->second.c_str();
  }

  static constexpr uint32_t color = 0xFF336699;
  std::map<uint16_t, std::string> pool;  // what the host answers; absent is no name
  std::unique_ptr<TallyBook> killModel;
  std::unique_ptr<TallyBook> deathModel;
};

// More names than both tables have rows, on every ID, so the departed tables fill up, tallies are lost
// and the index is at its fullest, with long runs of colliding slots to mend on every removal.
TEST_F(Intake, TheIndexedIntakeCountsExactlyAsTheScanningOne) {
  TwinIntake twin;
  std::mt19937 random(20261229);
  auto pick = [&random](int bound) { return int(random() % uint32_t(bound)); };
  auto nameFor = [&pick]() {
    const int n = pick(2600);
    return n == 0 ? std::string() : "Long_shared_prefix_" + std::to_string(n);
  };
  const int messages = 60000;
  bool filledUp = false;
  for (int i = 1; i <= messages; ++i) {
    for (int change = pick(4); change > 0; --change) {
      const uint16_t id = uint16_t(pick(maxPlayers));
      if (pick(8) == 0)
        twin.removePlayer(id);
      else
        twin.setPlayer(id, nameFor());
    }
    const uint16_t killer = uint16_t(pick(maxPlayers)), victim = uint16_t(pick(maxPlayers));
    twin.death(killer, victim);
    if (i % 500 != 0 && i != messages) continue;
    SCOPED_TRACE("after message " + std::to_string(i));
    ASSERT_TRUE(twin.agree());
    int setAside = 0;
    for (int row = 0; row < maxPlayers; ++row) setAside += killBook.departed.count[row] > 0;
    filledUp = filledUp || setAside == maxPlayers;
  }
  EXPECT_TRUE(filledUp) << "the departed table was meant to fill up";
}

// Names, found by their hash, whose probes start at `home`.
std::vector<std::string> namesAtHome(int home, int howMany) {
  std::vector<std::string> names;
  for (int n = 0; int(names.size()) < howMany; ++n) {
    std::string name = "Wrap_" + std::to_string(n);
    if (indexHomeSlot(name.c_str()) == home) names.push_back(name);
  }
  return names;
}

// The home of the entry in a slot of the kill book's index, or -1 for a free slot.
int homeOfEntry(int slot) {
  const int code = killBook.index.nameSlot[slot] - 1;
  if (code < 0) return -1;
  return indexHomeSlot(tableOfCode(killBook, code).name[rowOfCode(code)]);
}

// Every name here starts its probe in one of the last two slots of the index or the first two, so the
// runs cross from slot 4095 to slot 0 as players are counted, given back, set aside and dropped, and
// entries that leave make holes on either side of the wrap.
TEST_F(Intake, ProbesThatWrapAroundTheIndexKeepEveryTally) {
  std::vector<std::string> names;
  for (auto [home, howMany] : {std::pair{nameIndexSlots - 2, 3}, {nameIndexSlots - 1, 3}, {0, 2}, {1, 1}})
    for (const std::string& name : namesAtHome(home, howMany)) names.push_back(name);
  constexpr int ids = 6;
  constexpr int messages = 3000;

  // First into empty books; then into books whose departed tables are full of the smallest tallies, so
  // that a retiring tally of 1 is dropped and a larger one drops a set-aside tally to take its row.
  for (bool departedFull : {false, true}) {
    SCOPED_TRACE(departedFull ? "departed tables full" : "empty books");
    restoreLoadState();
    if (departedFull) {
      for (TallyBook* book : {&killBook, &deathBook}) {
        for (int row = 0; row < maxPlayers; ++row) {
          book->departed.count[row] = 1;
          book->departed.color[row] = grey;
          std::snprintf(book->departed.name[row], nameSlotSize, "Gone%d", row);
        }
        indexBook(*book);
      }
    }
    TwinIntake twin;
    std::mt19937 random(departedFull ? 2 : 1);
    auto pick = [&random](int bound) { return int(random() % uint32_t(bound)); };
    bool wrapped = false;
    for (int i = 1; i <= messages; ++i) {
      for (int change = pick(3); change > 0; --change) {
        const uint16_t id = uint16_t(pick(ids));
        if (pick(6) == 0)
          twin.removePlayer(id);
        else
          twin.setPlayer(id, names[pick(int(names.size()))]);
      }
      const uint16_t killer = uint16_t(pick(ids)), victim = uint16_t(pick(ids));
      twin.death(killer, victim);
      ASSERT_TRUE(twin.agree()) << "after message " << i;
      wrapped = wrapped || homeOfEntry(0) >= nameIndexSlots - 2 || homeOfEntry(1) >= nameIndexSlots - 2;
    }
    EXPECT_TRUE(wrapped) << "a run was meant to cross from the last slot to the first";
    if (departedFull) {
      int64_t total = 0;
      for (int row = 0; row < tableRows; ++row)
        total += killBook.current.count[row] + killBook.departed.count[row];
      EXPECT_LT(total, maxPlayers + messages) << "retiring tallies were meant to be dropped";
    }
  }
}

TEST_F(Intake, AFullDepartedTableLosesTheSmallestTally) {
  // Every departed row of the kill book is taken; row 500 and row 600 hold the smallest count.
  for (int row = 0; row < maxPlayers; ++row) {
    killBook.departed.count[row] = 10;
    killBook.departed.color[row] = grey;
    std::snprintf(killBook.departed.name[row], nameSlotSize, "Gone%d", row);
  }
  killBook.departed.count[600] = 3;
  killBook.departed.count[500] = 3;
  indexBook(killBook);
  simhost::setPlayer(1, "Alice", red);
  simhost::setPlayer(2, "Bob", green);
  for (int i = 0; i < 5; ++i) deliverDeath(1, 2);

  simhost::setPlayer(1, "Carl", blue);  // Alice's 5 is larger than 3: it takes the lower of the two rows
  deliverDeath(1, 2);
  EXPECT_EQ(killBook.departed.count[500], 5);
  EXPECT_STREQ(killBook.departed.name[500], "Alice");
  EXPECT_EQ(killBook.departed.color[500], red);
  EXPECT_EQ(killBook.departed.count[600], 3);

  simhost::setPlayer(1, "Dina", grey);  // Carl's 1 is smaller than every set-aside tally: it is the one lost
  deliverDeath(1, 2);
  EXPECT_EQ(killBook.departed.count[600], 3);
  EXPECT_STREQ(killBook.departed.name[600], "Gone600");
  EXPECT_EQ(readRow(killBook.current, 1).count, 1);
  EXPECT_STREQ(killBook.current.name[1], "Dina");
  for (int row = 0; row < maxPlayers; ++row) EXPECT_STRNE(killBook.departed.name[row], "Carl");
}

// A book written by the intake: every departed row taken, with lowest counts that differ from block to
// block, names whose probes wrap, a player given back and a row under the empty name. The index made
// anew from its rows holds the same entries and the same lowest counts as the one the intake kept.
TEST_F(Intake, AnIndexMadeFromTheRowsIsTheOneTheIntakeKept) {
  for (int id = 0; id < maxPlayers; ++id)
    simhost::setPlayer(uint16_t(id), "Early_" + std::to_string(id), red);
  for (int round = 0; round < 3; ++round)
    for (int id = 0; id < maxPlayers; ++id)
      if ((id / departedBlockRows) % 3 >= round) deliverDeath(uint16_t(id), uint16_t(id));
  for (int id = 0; id < maxPlayers; ++id) {
    simhost::setPlayer(uint16_t(id), "Late_" + std::to_string(id), green);
    deliverDeath(uint16_t(id), uint16_t(id));
  }
  int id = 0;
  for (int home : {nameIndexSlots - 1, 0})
    for (const std::string& name : namesAtHome(home, 3)) {
      simhost::setPlayer(uint16_t(id), name, blue);
      deliverDeath(uint16_t(id), uint16_t(id));
      ++id;
    }
  simhost::setPlayer(500, "Early_7", grey);
  deliverDeath(500, 500);
  simhost::removePlayer(600);
  deliverDeath(600, 600);

  for (const TallyBook* book : {&killBook, &deathBook}) {
    SCOPED_TRACE(book == &killBook ? "kill book" : "death book");
    ASSERT_EQ(indexFault(*book), "");
    auto made = std::make_unique<TallyBook>(*book);
    made->index = BookIndex{};  // so that nothing of the intake's index is left to compare with itself
    indexBook(*made);
    EXPECT_EQ(indexFault(*made), "");
    EXPECT_EQ(std::vector<int32_t>(made->index.departedLowest, made->index.departedLowest + departedBlocks),
              std::vector<int32_t>(book->index.departedLowest, book->index.departedLowest + departedBlocks));
    // The same entries; within a run of colliding names their order may differ.
    auto entries = [](const TallyBook& of) {
      std::vector<uint16_t> all(of.index.nameSlot, of.index.nameSlot + nameIndexSlots);
      std::sort(all.begin(), all.end());
      return all;
    };
    EXPECT_EQ(entries(*made), entries(*book));
  }
}

TEST_F(Intake, LocalCountersFollowTheLocalPlayersIdNotNames) {
  struct Case {
    uint16_t killer, victim;
    int32_t kills, deaths;
  };
  const Case cases[] = {{5, 2, 1, 0}, {2, 5, 0, 1}, {5, 5, 1, 1}, {2, 3, 0, 0}, {5, 1000, 0, 0}};
  for (const Case& c : cases) {
    restoreLoadState();
    simhost::setLocalPlayer(5);  // nobody holds 5 in the pool: the counters do not look at names
    deliverDeath(c.killer, c.victim);
    EXPECT_EQ(localKills, c.kills) << c.killer << " kills " << c.victim;
    EXPECT_EQ(localDeaths, c.deaths) << c.killer << " kills " << c.victim;
  }
}

TEST_F(Intake, PassesOverMessagesItMustNotCount) {
  struct Case {
    const char* what;
    int32_t rpcId;
    std::vector<uint8_t> payload;
    int bits;
    int32_t countingBefore;
    int32_t countingAfter;
  };
  const std::vector<Case> cases = {
      {"counting switched off", deathMessageRpc, deathPayload(1, 2), deathMessageBits, 0, 0},
      {"a hold or any other value than 1", deathMessageRpc, deathPayload(1, 2), deathMessageBits, 7, 7},
      {"another RPC", deathMessageRpc + 1, deathPayload(1, 2), deathMessageBits, 1, 1},
      {"a payload one bit short", deathMessageRpc, deathPayload(1, 2), deathMessageBits - 1, 1, 1},
      {"a payload with only the killer", deathMessageRpc, {1, 0}, deathMessageFieldBits[deathKiller], 1, 1},
      {"an empty payload", deathMessageRpc, {}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    restoreLoadState();
    simhost::setLocalPlayer(1);
    simhost::setPlayer(1, "Alice", red);
    simhost::setPlayer(2, "Bob", green);
    countingOn = c.countingBefore;
    EXPECT_TRUE(deliver(c.rpcId, c.payload, c.bits)) << c.what << ": the RPC is always let through";
    expectTables({}, c.what);
    EXPECT_EQ(localKills, 0) << c.what;
    EXPECT_EQ(countingOn, c.countingAfter) << c.what;
  }
}

TEST_F(Intake, ReadsThePayloadAsTheNetworkLibraryWritesIt) {
  // killer 258, victim 513, reason 47
  const std::vector<uint8_t> payload(deathMessageExample.begin(), deathMessageExample.end());
  simhost::setPlayer(258, "Alice", red);
  simhost::setPlayer(513, "Bob", green);
  ASSERT_TRUE(deliver(deathMessageRpc, payload, deathMessageBits));

  EXPECT_EQ(killBook.current.count[258], 1);
  EXPECT_EQ(deathBook.current.count[513], 1);

  BitStream stream(payload.data(), deathMessageBits);
  stRakNetHookParams params{&stream, deathMessageRpc};
  DeathMessage message{deathMessageRpc, 0, 0, 0};
  ASSERT_TRUE(readDeathMessage(&params, message));
  EXPECT_EQ(message.killerId, 258);
  EXPECT_EQ(message.victimId, 513);
  EXPECT_EQ(message.reason, 47);
}

// In the game another hook may read the payload before ours, so the stream comes part read or read to
// its end.
TEST_F(Intake, ReadsThePayloadFromItsFirstBitWhateverWasReadBefore) {
  const std::vector<uint8_t> payload = deathPayload(258, 513, 47);
  for (int readBefore : {3, deathMessageFieldBits[deathKiller], deathMessageBits}) {
    restoreLoadState();
    simhost::setPlayer(258, "Alice", red);
    simhost::setPlayer(513, "Bob", green);
    BitStream stream(payload.data(), deathMessageBits);
    unsigned char skipped[deathMessageBytes];
    ASSERT_TRUE(stream.ReadBits(skipped, readBefore, true));
    stRakNetHookParams params{&stream, deathMessageRpc};

    EXPECT_TRUE(onIncomingRpc(&params));

    expectTables({{Table::killCurrent, 258, 1, "Alice", red}, {Table::deathCurrent, 513, 1, "Bob", green}},
                 std::to_string(readBefore) + " bits read before");
  }
}

TEST_F(Intake, TheReaderLeavesAnotherRpcUnreadAndZeroesTheRecord) {
  std::vector<uint8_t> payload = deathPayload(3, 4, 9);
  BitStream stream(payload.data(), deathMessageBits);
  stRakNetHookParams params{&stream, deathMessageRpc + 1};
  DeathMessage message{deathMessageRpc, 1, 2, 3};
  EXPECT_FALSE(readDeathMessage(&params, message));
  EXPECT_EQ(message.rpcId, 0);
  EXPECT_EQ(message.killerId, 0);
  EXPECT_EQ(message.victimId, 0);
  EXPECT_EQ(message.reason, 0);
}

TEST_F(Intake, ClearEmptiesTheBooksAndNothingElse) {
  simhost::setLocalPlayer(1);
  play({player(1, "Alice", red), player(2, "Bob", green), death(1, 2), player(1, "Carl", blue), death(1, 2),
        death(2, 1)});
  killBoard.count[0] = 4;
  for (int32_t switchBefore : {0, 1}) {
    countingOn = switchBefore;
    cmdClear("any text");
    expectTables({}, "after Clearrr");
    EXPECT_EQ(countingOn, switchBefore);
    EXPECT_EQ(localKills, 2);
    EXPECT_EQ(localDeaths, 1);
    EXPECT_EQ(killBoard.count[0], 4) << "the boards are only rebuilt on request";
  }
  // Nothing set aside survives: Alice comes back to a fresh tally.
  countingOn = 1;
  play({player(3, "Alice", red), death(3, 2)});
  expectTables({{Table::killCurrent, 3, 1, "Alice", red}, {Table::deathCurrent, 2, 1, "Bob", green}},
               "Alice back");
  EXPECT_TRUE(simhost::events().empty()) << "Clearrr prints nothing";
}

}  // namespace

// Long random sessions against a plain model that counts by name: whatever the intake does with rows,
// IDs and set-aside tallies, each player's kills and deaths must add up to what the model counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "corvane.h"
#include "intake_calls.h"
#include "load_state.h"
#include "simhost.h"

namespace {

constexpr uint32_t churnSeed = 20261229;

// The name a book files a host name under: the slot keeps the first nameLength bytes.
std::string bookName(const std::string& hostName) { return hostName.substr(0, nameLength); }

using TalliesByName = std::map<std::string, int64_t>;

// What the book holds for each name, summed over every row of both tables that carries it. Also
// notes what must hold of the rows for that sum to mean anything: rows from maxPlayers on stay
// empty, and a non-empty name stands in one row at most.
TalliesByName heldByName(const TallyBook& book, std::string& fault) {
  TalliesByName held;
  std::set<std::string> seen;
  for (const TallyTable* table : {&book.current, &book.departed}) {
    for (int row = 0; row < tableRows; ++row) {
      if (table->count[row] == 0) continue;
      const char* slot = table->name[row];
      const std::string name(slot, std::find(slot, slot + nameSlotSize, '\0'));
      if (row >= maxPlayers) fault += "row " + std::to_string(row) + " holds '" + name + "'; ";
      if (!name.empty() && !seen.insert(name).second) fault += "'" + name + "' stands in two rows; ";
      held[name] += table->count[row];
    }
  }
  return held;
}

std::string differences(const TalliesByName& counted, const TalliesByName& held) {
  std::string report;
  std::set<std::string> names;
  for (const auto& entry : counted) names.insert(entry.first);
  for (const auto& entry : held) names.insert(entry.first);
  for (const std::string& name : names) {
    const auto c = counted.find(name), h = held.find(name);
    const int64_t wanted = c == counted.end() ? 0 : c->second, got = h == held.end() ? 0 : h->second;
    if (wanted != got)
      report += "'" + name + "': counted " + std::to_string(wanted) + ", held " + std::to_string(got) + "; ";
  }
  return report;
}

// A few hundred players: plain names, Cyrillic ones in the client's code page, names with the
// characters of formats and colour tags, names longer than a slot (in groups that agree on their
// first 24 bytes, so each group is one player to the books), and the empty name.
std::vector<std::string> playerNames() {
  std::vector<std::string> names;
  char name[64];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(name, sizeof name, "Player_%03d", i);
    names.push_back(name);
  }
  for (int i = 0; i < 80; ++i) {
    std::snprintf(name, sizeof name, "\xC8\xE3\xF0\xEE\xEA_%d", i);  // Игрок_i
    names.push_back(name);
  }
  for (int i = 0; i < 40; ++i) {
    std::snprintf(name, sizeof name, i % 2 ? "%%s_%d%%n" : "{FF0000}%d}", i);
    names.push_back(name);
  }
  for (int i = 0; i < 30; ++i) {
    std::snprintf(name, sizeof name, "Abcdefghijklmnopqrstuvw%c_tail_%d", 'a' + i % 3, i);
    names.push_back(name);
  }
  names.push_back("");
  return names;
}

class Churn : public ::testing::Test {
 protected:
  void SetUp() override { restoreLoadState(); }
  void TearDown() override { restoreLoadState(); }
};

// Players join, leave, rename and come back under other IDs; the local ID moves; boards are asked for
// and counting is switched off and on. The model counts each message under the names its two IDs
// have at that moment, as the intake counts it, and knows nothing of rows.
TEST_F(Churn, EveryPlayerKeepsWhatWasCountedForItsName) {
  constexpr int messages = 120000;
  constexpr int checkpointEvery = 2000;
  constexpr int idsInPlay = 300;  // far fewer than the names, so IDs are taken again and again
  // Every set-aside tally has a non-empty name of its own or was counted under the empty name, so
  // this many empty-name messages at most keeps the departed tables from filling up.
  constexpr int64_t emptyNameBudget = 250;

  std::mt19937 random(churnSeed);
  auto pick = [&random](uint32_t bound) { return uint32_t(random() % bound); };
  const std::vector<std::string> names = playerNames();

  std::map<uint16_t, std::string> pool;  // who holds which ID, as the host has it
  std::set<std::string> connected;
  TalliesByName kills, deaths;
  std::set<std::string> namedInKillBook, namedInDeathBook;
  int32_t modelLocalKills = 0, modelLocalDeaths = 0;
  bool counting = true;
  uint16_t local = 0;
  int message = 0;
  auto where = [&] { return "seed " + std::to_string(churnSeed) + ", message " + std::to_string(message); };

  auto freeName = [&]() -> std::string {
    for (;;) {
      const std::string& name = names[pick(uint32_t(names.size()))];
      if (!connected.count(name)) return name;
    }
  };
  auto join = [&](uint16_t id, const std::string& name) {
    if (pool.count(id)) connected.erase(pool[id]);
    pool[id] = name;
    connected.insert(name);
    simhost::setPlayer(id, name, 0xFF000000u | pick(0x1000000));
  };
  auto anyConnectedId = [&]() {
    auto at = pool.begin();
    std::advance(at, pick(uint32_t(pool.size())));
    return at->first;
  };
  auto nameAt = [&](uint16_t id) { return pool.count(id) ? bookName(pool[id]) : std::string(); };
  // Mostly somebody in the pool; now and then an ID nobody holds, or one past the counted range.
  auto someId = [&](bool emptyNameAllowed) -> uint16_t {
    const uint32_t roll = pick(100);
    if (roll == 0) return uint16_t(maxPlayers + pick(65536 - maxPlayers));
    if (roll < 3 && emptyNameAllowed) return uint16_t(pick(idsInPlay));
    for (;;) {
      const uint16_t id = anyConnectedId();
      if (emptyNameAllowed || !nameAt(id).empty()) return id;
    }
  };

  for (int id = 0; id < idsInPlay / 2; ++id) join(uint16_t(id), freeName());

  for (message = 1; message <= messages; ++message) {
    const uint32_t roll = pick(1000);
    if (roll < 50) {  // somebody joins, on an ID nobody holds
      const uint16_t id = uint16_t(roll < 2 ? maxPlayers - 1 : pick(idsInPlay));
      if (!pool.count(id) && connected.size() + 1 < names.size()) join(id, freeName());
    } else if (roll < 90 && pool.size() > 2) {  // somebody leaves
      const uint16_t id = anyConnectedId();
      connected.erase(pool[id]);
      pool.erase(id);
      simhost::removePlayer(id);
    } else if (roll < 110 && connected.size() + 1 < names.size()) {  // somebody takes another name
      join(anyConnectedId(), freeName());
    } else if (roll < 115) {
      local = pick(4) == 0 ? uint16_t(maxPlayers + pick(100)) : uint16_t(pick(idsInPlay));
      simhost::setLocalPlayer(local);
    } else if (roll < 125) {
      // A board build holds counting and switches it back on.
      if (pick(2) == 0)
        cmdTopKillers("");
      else
        cmdTopDeaths("");
      counting = true;
    } else if (roll < 127) {
      cmdToggleCounting("");
      counting = !counting;
    }

    const bool emptyNameAllowed = kills[""] + deaths[""] < emptyNameBudget;
    const uint16_t killer = someId(emptyNameAllowed), victim = someId(emptyNameAllowed);
    ASSERT_TRUE(deliverDeath(killer, victim)) << where();
    if (counting && killer < maxPlayers && victim < maxPlayers) {
      const std::string killerName = nameAt(killer), victimName = nameAt(victim);
      ++kills[killerName];
      ++deaths[victimName];
      namedInKillBook.insert(killerName);
      namedInDeathBook.insert(victimName);
      modelLocalKills += killer == local;
      modelLocalDeaths += victim == local;
      // Counted under any ID, a player has its whole tally back in the row of that ID.
      if (!killerName.empty()) {
        ASSERT_EQ(killBook.current.count[killer], kills[killerName]) << killerName << ", " << where();
      }
      if (!victimName.empty()) {
        ASSERT_EQ(deathBook.current.count[victim], deaths[victimName]) << victimName << ", " << where();
      }
    }
    ASSERT_EQ(countingOn, counting ? 1 : 0) << where();

    if (message % checkpointEvery != 0) continue;
    for (auto [book, counted] : {std::make_pair(&killBook, &kills), std::make_pair(&deathBook, &deaths)}) {
      std::string fault;
      const TalliesByName held = heldByName(*book, fault);
      ASSERT_EQ(fault, "") << (book == &killBook ? "kill book, " : "death book, ") << where();
      ASSERT_EQ(differences(*counted, held), "")
          << (book == &killBook ? "kill book, " : "death book, ") << where();
    }
    ASSERT_EQ(localKills, modelLocalKills) << where();
    ASSERT_EQ(localDeaths, modelLocalDeaths) << where();
  }

  // The session stayed where no tally may be lost, and it did churn.
  EXPECT_LT(int64_t(namedInKillBook.size()) + kills[""], maxPlayers);
  EXPECT_LT(int64_t(namedInDeathBook.size()) + deaths[""], maxPlayers);
  EXPECT_GT(namedInKillBook.size(), 300u);
  EXPECT_GT(kills[""] + deaths[""], emptyNameBudget / 2);
}

// More players pass through a few IDs than the departed table has rows. Once it is full, a retiring
// tally takes the place of the smallest one set aside if it is larger, else it is the one dropped:
// what stays is the largest tallies, each whole. A tally given back frees its row for the next.
TEST_F(Churn, AFullDepartedTableKeepsTheLargestTalliesWhole) {
  constexpr int passers = 1300;
  constexpr int passerIds = 20;  // each passer takes the ID of the passer twenty before
  constexpr int setAside = passers - passerIds;
  constexpr uint32_t largestTally = 40;
  constexpr int returners = 50;
  constexpr int firstReturnId = 100;
  constexpr uint16_t victimId = maxPlayers - 1;
  static_assert(setAside > maxPlayers, "the departed table overflows");

  std::mt19937 random(churnSeed);
  std::vector<std::string> name(passers);
  std::vector<int64_t> tally(passers);
  int64_t messages = 0;
  simhost::setPlayer(victimId, "Target", 0xFFFFFFFF);
  auto heldNow = [] {
    std::string fault;
    TalliesByName byName = heldByName(killBook, fault);
    EXPECT_EQ(fault, "");
    return byName;
  };
  auto heldBy = [](const TalliesByName& byName, const std::string& player) {
    const auto found = byName.find(player);
    return found == byName.end() ? int64_t(0) : found->second;
  };
  auto countKill = [&](int id) {
    ASSERT_TRUE(deliverDeath(uint16_t(id), victimId));
    ++messages;
  };

  for (int passer = 0; passer < passers; ++passer) {
    char text[nameSlotSize];
    std::snprintf(text, sizeof text, "Passer_%04d", passer);
    name[passer] = text;
    tally[passer] = 1 + int64_t(random() % largestTally);
    const int id = passer % passerIds;
    simhost::setPlayer(uint16_t(id), name[passer], 0xFF000000u | random() % 0x1000000);
    for (int64_t k = 0; k < tally[passer]; ++k) countKill(id);

    // This passer's first kill set aside the one before on this ID; with room, nothing is lost.
    if (passer - passerIds + 1 == maxPlayers) {
      const TalliesByName byName = heldNow();
      for (int earlier = 0; earlier <= passer; ++earlier)
        ASSERT_EQ(heldBy(byName, name[earlier]), tally[earlier]) << name[earlier] << ", seed " << churnSeed;
    }
  }

  std::vector<int64_t> sorted(tally.begin(), tally.begin() + setAside);
  std::sort(sorted.begin(), sorted.end(), std::greater<int64_t>());
  const int64_t smallestKept = sorted[maxPlayers - 1];
  std::vector<bool> kept(passers);
  const TalliesByName afterOverflow = heldNow();
  for (int passer = 0; passer < passers; ++passer) {
    const int64_t held = heldBy(afterOverflow, name[passer]);
    SCOPED_TRACE(name[passer] + " with " + std::to_string(tally[passer]) + ", the smallest kept " +
                 std::to_string(smallestKept) + ", seed " + std::to_string(churnSeed));
    if (passer >= setAside) {
      EXPECT_EQ(held, tally[passer]) << "still holds an ID";
    } else if (tally[passer] == smallestKept) {
      EXPECT_TRUE(held == 0 || held == tally[passer]) << "held " << held << ": whole or not at all";
    } else {
      EXPECT_EQ(held, tally[passer] > smallestKept ? tally[passer] : 0);
    }
    kept[passer] = held > 0;
  }
  EXPECT_EQ(std::count(kept.begin(), kept.begin() + setAside, true), maxPlayers)
      << "a full departed table keeps one tally a row";

  // Kept passers come back on other IDs and have their tallies back, which frees their rows; newcomers
  // then take those IDs and set the returners aside again, into the freed rows, losing nothing.
  std::vector<int> returning;
  for (int passer = 0; passer < setAside && int(returning.size()) < returners; ++passer)
    if (tally[passer] > smallestKept) returning.push_back(passer);
  ASSERT_EQ(int(returning.size()), returners);
  for (int j = 0; j < returners; ++j) {
    const int id = firstReturnId + j, passer = returning[j];
    simhost::setPlayer(uint16_t(id), name[passer], 0xFF00FF00);
    countKill(id);
    ++tally[passer];
    ASSERT_EQ(killBook.current.count[id], tally[passer]) << name[passer] << " came back";
  }
  for (int j = 0; j < returners; ++j) {
    simhost::setPlayer(uint16_t(firstReturnId + j), "Newcomer_" + std::to_string(j), 0xFF0000FF);
    countKill(firstReturnId + j);
  }
  const TalliesByName afterReturns = heldNow();
  for (int passer = 0; passer < passers; ++passer)
    EXPECT_EQ(heldBy(afterReturns, name[passer]), kept[passer] ? tally[passer] : 0)
        << name[passer] << ", seed " << churnSeed;
  for (int j = 0; j < returners; ++j) EXPECT_EQ(heldBy(afterReturns, "Newcomer_" + std::to_string(j)), 1);

  EXPECT_EQ(deathBook.current.count[victimId], messages) << "the victim's book lost nothing";
}

}  // namespace

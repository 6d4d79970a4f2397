// What the plug-in's work costs inside the game's frame. Each figure runs the plug-in's way and, in the
// same run and on the same input, the plain way of the same rule that the tests check it against
// (tests/ranking_model.h, tests/scanning_intake.h); the summary at the end prints the two and their
// ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "book_index.h"
#include "collector.h"
#include "corvane.h"
#include "ranking_model.h"
#include "scanning_intake.h"
#include "simhost.h"

namespace {

constexpr uint32_t someColor = 0xFF336699;

// Names of exactly 24 bytes that share their first 20: every byte-wise compare runs deep.
constexpr const char* longPrefix = "Worst_case_player_";  // 18 bytes, then six digits
std::string longName(int number) {
  char name[nameSlotSize];
  std::snprintf(name, sizeof name, "%s%06d", longPrefix, number);
  return name;
}

void putRow(TallyTable& table, int row, int32_t count, uint32_t color, const std::string& name) {
  table.count[row] = count;
  table.color[row] = color;
  takeHostName(table.name[row], name.c_str());
}

// ---- A board request ----

// Every row 0 to 999 of both tables taken, counts rising with the ID, so that the exchange sort reverses
// each table whole.
std::unique_ptr<TallyBook> fullRisingBook() {
  auto book = std::make_unique<TallyBook>();
  for (int row = 0; row < maxPlayers; ++row) {
    putRow(book->current, row, row + 1, someColor, longName(row));
    putRow(book->departed, row, row + 1, someColor, longName(maxPlayers + row));
  }
  indexBook(*book);
  return book;
}

// An evening on a busy server: fifty players in their IDs, a score of tallies set aside.
std::unique_ptr<TallyBook> typicalBook() {
  auto book = std::make_unique<TallyBook>();
  std::mt19937 random(2026);
  for (int row = 0; row < 50; ++row)
    putRow(book->current, row, 1 + int32_t(random() % 40), someColor, "Player_" + std::to_string(row));
  for (int row = 0; row < 20; ++row)
    putRow(book->departed, int(random() % maxPlayers), 1 + int32_t(random() % 10), someColor,
           "Gone_" + std::to_string(row));
  indexBook(*book);
  return book;
}

using BookMaker = std::unique_ptr<TallyBook> (*)();

void boardOurs(benchmark::State& state, BookMaker makeBook) {
  const auto book = makeBook();
  auto board = std::make_unique<Board>();
  for (auto _ : state) {
    buildBoard(*book, *board);
    benchmark::DoNotOptimize(board->count[0]);
  }
}

// The board tests' model: each table copied and ranked whole by 1024 passes of neighbour exchanges.
void boardModel(benchmark::State& state, BookMaker makeBook) {
  const auto book = makeBook();
  auto scratch = std::make_unique<TallyBook>();
  auto board = std::make_unique<Board>();
  for (auto _ : state) {
    model::rankBoard(*book, *scratch, *board);
    benchmark::DoNotOptimize(board->count[0]);
  }
}

// ---- One counted death message ----

void oursCount(TallyBook& kills, TallyBook& deaths, uint16_t killer, const char* killerName, uint16_t victim,
               const char* victimName) {
  countInBook(kills, killer, killerName, someColor);
  countInBook(deaths, victim, victimName, someColor);
}

// The tally tests' scanning intake: a pass over both tables of a book for the player's rows.
void scanningCount(TallyBook& kills, TallyBook& deaths, uint16_t killer, const char* killerName,
                   uint16_t victim, const char* victimName) {
  scanning::countInBook(kills, killer, killerName, someColor);
  scanning::countInBook(deaths, victim, victimName, someColor);
}

using Counter = void (*)(TallyBook&, TallyBook&, uint16_t, const char*, uint16_t, const char*);

// Both departed tables full of set-aside tallies larger than a fresh one, and the current tables full
// too, all under names that share 20 bytes with the message's. Killer and victim IDs each change hands
// between two players at every message: the plug-in looks the name up in its fullest index, finds no
// room to set the old holder aside and drops that tally. The state repeats every two messages.
void messageWorst(benchmark::State& state, Counter count) {
  auto kills = std::make_unique<TallyBook>();
  auto deaths = std::make_unique<TallyBook>();
  for (TallyBook* book : {kills.get(), deaths.get()}) {
    for (int row = 0; row < maxPlayers; ++row) {
      putRow(book->current, row, 1, someColor, longName(row));
      putRow(book->departed, row, 5, someColor, longName(maxPlayers + row));
    }
    indexBook(*book);
  }
  const uint16_t killer = 7, victim = 8;
  const std::string killerNames[] = {longName(7), longName(3000)};
  const std::string victimNames[] = {longName(8), longName(3001)};
  int turn = 0;
  for (auto _ : state) {
    turn ^= 1;
    count(*kills, *deaths, killer, killerNames[turn].c_str(), victim, victimNames[turn].c_str());
  }
  benchmark::DoNotOptimize(kills->current.count[killer]);
}

// Fifty players who keep their IDs and names, a score of tallies set aside.
void messageTypical(benchmark::State& state, Counter count) {
  auto kills = typicalBook();
  auto deaths = typicalBook();
  std::string names[50];
  for (int id = 0; id < 50; ++id) names[id] = "Player_" + std::to_string(id);
  std::mt19937 random(55);
  uint16_t pairs[256][2];
  for (auto& pair : pairs) pair[0] = uint16_t(random() % 50), pair[1] = uint16_t(random() % 50);
  int next = 0;
  for (auto _ : state) {
    const uint16_t* pair = pairs[next++ & 255];
    count(*kills, *deaths, pair[0], names[pair[0]].c_str(), pair[1], names[pair[1]].c_str());
  }
  benchmark::DoNotOptimize(kills->current.count[0]);
}

// ---- A frame after start-up ----

__attribute__((noinline)) void emptyFrame() { benchmark::ClobberMemory(); }

// Start-up hooks the RPCs; without that hook every later frame would take the not-yet-started path.
bool startPlugin() {
  static bool started = false;
  if (started) return true;
  simhost::setGame(9);
  simhost::setClientInitialized(true);
  onHostFrame();
  started = !simhost::eventsOf(simhost::HostEvent::Kind::hook).empty();
  return started;
}

// The host calls the frame callback through a pointer; so do these, and the pointer is opaque to the
// compiler, so neither call can be folded away.
void frameCalls(benchmark::State& state, FrameCallback callback) {
  if (!startPlugin()) {
    state.SkipWithError("the plug-in did not start");
    return;
  }
  benchmark::DoNotOptimize(callback);
  for (auto _ : state) {
    callback();
    benchmark::ClobberMemory();
  }
}

// ---- The summary ----

std::string timeText(double ns) {
  char text[32];
  if (ns >= 1e6)
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.2f ns", ns);
  return text;
}

struct Figure {
  const char* title;
  const char* ours;
  const char* reference;
  const char* referenceTitle;
};

const Figure figures[] = {
    {"board request, worst case", "board/worst/ours", "board/worst/model", "1024-pass exchange sort"},
    {"board request, 50 players", "board/typical/ours", "board/typical/model", "1024-pass exchange sort"},
    {"death message, worst case", "message/worst/ours", "message/worst/scanning", "scanning intake"},
    {"death message, 50 players", "message/typical/ours", "message/typical/scanning", "scanning intake"},
    {"frame after start-up", "frame/onHostFrame", "frame/empty", "empty function call"},
};

void printTimes(const std::map<std::string, double>& nanoseconds) {
  std::printf("\n%-27s %12s %12s %10s   %s\n", "figure", "ours", "reference", "ratio", "reference is");
  for (const Figure& figure : figures) {
    const auto ours = nanoseconds.find(figure.ours);
    const auto reference = nanoseconds.find(figure.reference);
    if (ours == nanoseconds.end() || reference == nanoseconds.end()) {
      std::printf("%-27s (not run)\n", figure.title);
      continue;
    }
    std::printf("%-27s %12s %12s %9.1fx   %s\n", figure.title, timeText(ours->second).c_str(),
                timeText(reference->second).c_str(), reference->second / ours->second, figure.referenceTitle);
  }
}

// The plug-in's own lasting tables, beside what a plug-in built on the tests' models would keep: the
// same without the indexes, which the scanning intake does without, plus the ranking model's scratch
// copies of all four book tables.
void printFootprint() {
  const size_t books = sizeof killBook + sizeof deathBook;
  const size_t indexes = sizeof killBook.index + sizeof deathBook.index;
  const size_t boards = sizeof killBoard + sizeof deathBoard;
  const size_t texts = sizeof killText + sizeof deathText;
  const size_t scalars = sizeof localKills + sizeof localDeaths + sizeof countingOn;
  const size_t ours = books + boards + texts + scalars;
  const size_t models = ours - indexes + 2 * (sizeof(TallyBook) - sizeof(BookIndex));
  std::printf("\nstatic tables: %zu bytes in all (goal: at most 160000)\n", ours);
  std::printf("  book tables %zu, indexes %zu, boards %zu, board texts %zu, counters %zu\n", books - indexes,
              indexes, boards, texts, scalars);
  std::printf("  models' design: %zu bytes (with scratch books, without indexes); ours/models %.2f\n", models,
              double(ours) / double(models));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("board/worst/ours", boardOurs, fullRisingBook)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("board/worst/model", boardModel, fullRisingBook)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("board/typical/ours", boardOurs, typicalBook)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("board/typical/model", boardModel, typicalBook)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("message/worst/ours", messageWorst, oursCount);
  benchmark::RegisterBenchmark("message/worst/scanning", messageWorst, scanningCount);
  benchmark::RegisterBenchmark("message/typical/ours", messageTypical, oursCount);
  benchmark::RegisterBenchmark("message/typical/scanning", messageTypical, scanningCount);
  benchmark::RegisterBenchmark("frame/onHostFrame", frameCalls, onHostFrame);
  benchmark::RegisterBenchmark("frame/empty", frameCalls, emptyFrame);

  Collector collector;
  if (!runBenchmarks(argc, argv, collector)) return 1;

  printTimes(collector.nanoseconds);
  printFootprint();
  simhost::runOutSleepers();  // the greeting thread that start-up began
  return 0;
}

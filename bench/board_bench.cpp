// What a board request costs: the ranking the plug-in does, beside the literal 1024-pass exchange sort
// that it must equal, on the same busy book in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#include "corvane.h"
#include "ranking_model.h"

namespace {

// A full server's evening: every ID 0 to 999 tallied in both tables, with many ties.
std::unique_ptr<TallyBook> busyBook() {
  auto book = std::make_unique<TallyBook>();
  std::mt19937 random(2026);
  for (TallyTable* table : {&book->current, &book->departed})
    for (int row = 0; row < maxPlayers; ++row) {
      table->count[row] = 1 + int32_t(random() % 60);
      table->color[row] = 0xFF000000u | (random() & 0xFFFFFF);
      std::snprintf(table->name[row], nameSlotSize, "Player_%d", row);
    }
  return book;
}

void exchangeSortBoard(benchmark::State& state) {
  const auto book = busyBook();
  for (auto _ : state) benchmark::DoNotOptimize(model::modelBoard(*book));
}

void builtBoard(benchmark::State& state) {
  const auto book = busyBook();
  auto board = std::make_unique<Board>();
  for (auto _ : state) {
    buildBoard(*book, *board);
    benchmark::DoNotOptimize(board->count[0]);
  }
}

BENCHMARK(exchangeSortBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(builtBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

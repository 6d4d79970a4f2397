// What a session costs in corvane-sim, line by line. Sessions of 10k, 100k and 1M lines of one action
// are checked and played the way corvane-sim plays them: the module loaded into the simulated host,
// each record rendered for people and written to /dev/null. Beside them, in the same run, what the
// plug-in itself spends on the same death message: so the summary says how the time per line grows
// with the session and what the player adds to the plug-in's own work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "collector.h"
#include "corvane.h"
#include "input.h"
#include "play.h"
#include "session.h"
#include "simhost.h"

namespace {

// Both players known and the plug-in started, as on a server before the evening's first kill.
const char* const preamble =
    "player 0 Irdelo FFFF66FF\n"
    "player 3 Sam_Stone FF3399FF\n"
    "local 0\n"
    "start\n";
constexpr uint16_t killer = 0, victim = 3;
constexpr uint8_t reason = 24;
const char* const deathLine = "death 0 3 24";
const std::string countLine = std::string("type /") + chatCommandNames[commandMykills];
const int64_t sessionLines[] = {10000, 100000, 1000000};

std::string sessionOf(const char* line, int64_t lines) {
  std::string text;
  for (int64_t at = 0; at < lines; ++at) (text += line) += '\n';
  return text;
}

// Loading the module, its start-up (which starts the greeting thread) and unloading it are not timed:
// they cost the same for any length, and a thread's start on a busy machine varies by milliseconds.
void sessionPlay(benchmark::State& state, const char* line, int64_t lines) {
  const std::string text = sessionOf(line, lines);
  std::FILE* nowhere = std::fopen("/dev/null", "wb");
  if (nowhere == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  const sim::OutputOptions forPeople;
  for (auto _ : state) {
    state.PauseTiming();
    simhost::reset();
    std::string error;
    const bool loaded = simhost::loadPlugin(simhost::defaultPluginPath(), error);
    if (!loaded) {
      state.SkipWithError(("cannot load the plug-in: " + error).c_str());
      break;
    }
    sim::Session started;
    if (!sim::checkSession("preamble.session", preamble, started, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    sim::playSession(started, forPeople, nowhere, false);
    state.ResumeTiming();
    // What corvane-sim does with the bytes it reads: checks them line by line, then plays them.
    sim::SessionInput input("bench.session");
    if (!input.take(text.data(), text.size()) || !input.finish()) {
      state.SkipWithError(input.error().c_str());
      break;
    }
    const int writeError = sim::playSession(input.release(), forPeople, nowhere, false);
    state.PauseTiming();
    simhost::unloadPlugin();
    state.ResumeTiming();
    if (writeError != 0) {
      state.SkipWithError("a write to /dev/null failed");
      break;
    }
  }
  std::fclose(nowhere);
  state.SetItemsProcessed(state.iterations() * lines);
}

// The plug-in's own hook on the same message, with the same two players in the host: the plug-in's
// sources linked in, its hook called as the host calls it.
void pluginAlone(benchmark::State& state) {
  simhost::reset();
  simhost::setPlayer(killer, "Irdelo", 0xFFFF66FF);
  simhost::setPlayer(victim, "Sam_Stone", 0xFF3399FF);
  simhost::setLocalPlayer(killer);
  const DeathMessagePayload payload = writeDeathMessage(killer, victim, reason);
  for (auto _ : state) {
    BitStream stream(payload.data(), deathMessageBits);
    stRakNetHookParams params{&stream, deathMessageRpc};
    benchmark::DoNotOptimize(onIncomingRpc(&params));
  }
  simhost::reset();
}

// ---- The summary ----

std::string sessionName(const char* kind, int64_t lines) {
  return std::string("session/") + kind + "/" + std::to_string(lines);
}

// Nanoseconds a line, or a negative number when the run is missing.
double perLine(const std::map<std::string, double>& nanoseconds, const char* kind, int64_t lines) {
  const auto found = nanoseconds.find(sessionName(kind, lines));
  return found == nanoseconds.end() ? -1 : found->second / double(lines);
}

void printSummary(const std::map<std::string, double>& nanoseconds) {
  std::printf("\n%-30s %12s %12s %12s %10s\n", "session play, a line (fastest)", "10k lines", "100k lines",
              "1M lines", "1M/10k");
  for (const char* kind : {"death", "type"}) {
    double line[3];
    std::printf("%-30s", kind == std::string("death") ? deathLine : countLine.c_str());
    for (int size = 0; size < 3; ++size) {
      line[size] = perLine(nanoseconds, kind, sessionLines[size]);
      if (line[size] < 0)
        std::printf(" %12s", "(not run)");
      else
        std::printf(" %9.0f ns", line[size]);
    }
    if (line[0] > 0 && line[2] > 0)
      std::printf(" %9.2fx\n", line[2] / line[0]);
    else
      std::printf("\n");
  }
  std::printf("(goal: the time a line grows at most 1.3x from 10k to 1M lines)\n");

  const double death = perLine(nanoseconds, "death", sessionLines[2]);
  const auto alone = nanoseconds.find("message/plug-in alone");
  if (death > 0 && alone != nanoseconds.end())
    std::printf(
        "\na death line, 1M lines: %.0f ns; the plug-in alone on that message: %.0f ns; ratio %.1fx "
        "(goal: at most 20x)\n",
        death, alone->second, death / alone->second);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int repetitions = 3;
  benchmark::RegisterBenchmark("message/plug-in alone", pluginAlone)->Repetitions(repetitions);
  for (int64_t lines : sessionLines) {
    benchmark::RegisterBenchmark(sessionName("death", lines).c_str(), sessionPlay, deathLine, lines)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(repetitions);
    benchmark::RegisterBenchmark(sessionName("type", lines).c_str(), sessionPlay, countLine.c_str(), lines)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(repetitions);
  }

  Collector collector;
  if (!runBenchmarks(argc, argv, collector)) return 1;

  printSummary(collector.nanoseconds);
  return 0;
}

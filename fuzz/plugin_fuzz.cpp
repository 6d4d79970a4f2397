// libFuzzer target: the plug-in's sources, linked in, driven through the simulated host by any
// sequence of steps (fuzz/steps.h), each input from the state at load. After every step the book
// invariants must hold; the first breach aborts, which libFuzzer reports with the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "book_invariants.h"
#include "plugin_driver.h"
#include "steps.h"

namespace {

[[noreturn]] void breached(int stepNumber, const std::string& what) {
  std::fprintf(stderr, "plugin_fuzz: after step %d: %s\n", stepNumber, what.c_str());
  std::abort();
}

// Many renames of one ID, each counted: enough of them fill a departed table and push on past it.
std::string playBurst(fuzz::PluginDriver& driver, const fuzz::Step& step) {
  const DeathMessagePayload message = writeDeathMessage(step.id, step.victim, 0);
  const std::vector<uint8_t> payload(message.begin(), message.end());
  for (int round = 0; round < step.rounds; ++round) {
    std::string breach =
        driver.setPlayer(step.id, step.name + std::to_string(round), 0xFF000000u | uint32_t(round),
                         fuzz::PluginDriver::Checks::stepOnly);
    if (breach.empty())
      breach =
          driver.deliverRpc(deathMessageRpc, payload, deathMessageBits, fuzz::PluginDriver::Checks::stepOnly);
    if (!breach.empty()) return "burst round " + std::to_string(round) + ": " + breach;
  }
  return fuzz::storeBreach(driver.ledger());
}

std::string play(fuzz::PluginDriver& driver, const fuzz::Step& step) {
  using Kind = fuzz::Step::Kind;
  switch (step.kind) {
    case Kind::death:
    case Kind::rpc:
      return driver.deliverRpc(step.rpcId, step.payload, step.bitLength);
    case Kind::player:
      return driver.setPlayer(step.id, step.name, step.color);
    case Kind::leave:
      return driver.removePlayer(step.id);
    case Kind::local:
      return driver.setLocalPlayer(step.id);
    case Kind::type:
      return driver.typeLine(fuzz::typedLine(step));
    case Kind::frame:
      return driver.runFrames(step.frames);
    case Kind::burst:
      return playBurst(driver, step);
  }
  return "a step of no known kind";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string differs = fuzz::checkRealStartUp();
  if (!differs.empty()) {
    std::fprintf(stderr, "plugin_fuzz: %s\n", differs.c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PluginDriver driver;
  fuzz::StepReader reader(data, size);
  fuzz::Step step;
  for (int stepNumber = 1; reader.next(step); ++stepNumber) {
    const std::string breach = play(driver, step);
    if (!breach.empty()) breached(stepNumber, breach);
  }
  return 0;
}

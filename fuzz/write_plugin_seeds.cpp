// Writes the plug-in target's seed corpus: a few real sessions, spelled as steps in the target's own
// format, so that fuzzing starts from inputs that reach the books and the boards.
//   write_plugin_seeds DIR
#include <cstdio>
#include <string>
#include <vector>

#include "steps.h"

namespace {

using fuzz::Step;

constexpr uint32_t white = 0xFFFFFFFF, pink = 0xFFFF66FF, red = 0xFFAA0000, green = 0xFF00AA00;

Step death(uint16_t killer, uint16_t victim, uint8_t reason = 0) {
  Step step;
  step.kind = Step::Kind::death;
  step.rpcId = deathMessageRpc;
  step.bitLength = deathMessageBits;
  const DeathMessagePayload payload = writeDeathMessage(killer, victim, reason);
  step.payload.assign(payload.begin(), payload.end());
  return step;
}

Step rpc(int32_t id, std::vector<uint8_t> payload, int bits) {
  Step step;
  step.kind = Step::Kind::rpc;
  step.rpcId = id;
  step.payload = std::move(payload);
  step.bitLength = bits;
  return step;
}

Step player(uint16_t id, std::string name, uint32_t color = white) {
  Step step;
  step.kind = Step::Kind::player;
  step.id = id;
  step.name = std::move(name);
  step.color = color;
  return step;
}

Step leave(uint16_t id) {
  Step step;
  step.kind = Step::Kind::leave;
  step.id = id;
  return step;
}

Step local(uint16_t id) {
  Step step;
  step.kind = Step::Kind::local;
  step.id = id;
  return step;
}

int formOf(ChatCommandId id) {
  int form = 0;
  while (fuzz::commandOfForm[form] != id) ++form;
  return form;
}

Step command(ChatCommandId id, uint16_t caseFlips = 0) {
  Step step;
  step.kind = Step::Kind::type;
  step.command = formOf(id);
  step.caseFlips = caseFlips;
  return step;
}

Step commandWith(ChatCommandId id, std::string arguments) {
  Step step = command(id);
  step.withArguments = true;
  step.text = std::move(arguments);
  return step;
}

Step rawLine(std::string line) {
  Step step;
  step.kind = Step::Kind::type;
  step.command = fuzz::rawLine;
  step.text = std::move(line);
  return step;
}

Step frames(int count) {
  Step step;
  step.kind = Step::Kind::frame;
  step.frames = count;
  return step;
}

Step burst(uint16_t killer, uint16_t victim, int rounds, std::string namePrefix) {
  Step step;
  step.kind = Step::Kind::burst;
  step.id = killer;
  step.victim = victim;
  step.rounds = rounds;
  step.name = std::move(namePrefix);
  return step;
}

// Killer 258, victim 513, reason 47; and with a byte more.
const std::vector<uint8_t> example(deathMessageExample.begin(), deathMessageExample.end());
std::vector<uint8_t> exampleAnd(uint8_t more) {
  std::vector<uint8_t> bytes = example;
  bytes.push_back(more);
  return bytes;
}

const std::string vasya = "\xC2\xE0\xF1\xFF_\xCF\xF3\xEF\xEA\xE8\xED";  // Вася_Пупкин in Windows-1251

struct Seed {
  const char* file;
  std::vector<Step> steps;
};

const std::vector<Seed> seeds = {
    // The demo session: four players, seven kills, your counts and both boards.
    {"demo",
     {player(0, "Irdelo", pink), player(3, "Sam_Stone", 0xFF3399FF), player(7, vasya, 0xFF33CC33),
      player(12, "Big_Smoke", 0xFFFFAA00), local(0), frames(1), death(0, 3, 24), death(3, 7, 31),
      death(0, 12, 24), death(7, 3, 29), death(12, 0, 34), death(0, 7, 24), death(3, 12, 31),
      command(commandMykills), command(commandMydeaths), command(commandTopkillers),
      command(commandTopdeaths)}},
    // An ID changes hands, a name comes back, a player returns on a new ID.
    {"rename",
     {player(1, "Alice", red), player(2, "Bob", green), death(1, 2), death(1, 2), player(1, "Alicia", white),
      death(1, 2), player(1, "Alice", white), death(2, 1), death(1, 2), leave(1), player(7, "Alice", red),
      death(7, 2), leave(2), death(7, 2), command(commandTopkillers), command(commandTopdeaths)}},
    // Odd messages: IDs at and past 999, short payloads, another RPC, the README's wire example.
    {"wire",
     {player(999, "Last", red), player(258, "Alice", red), player(513, "Bob", green), death(999, 999),
      death(1000, 2), death(2, 65535), rpc(deathMessageRpc, example, deathMessageBits),
      rpc(deathMessageRpc, example, deathMessageBits - 1), rpc(deathMessageRpc, {0x02, 0x01}, 16),
      rpc(deathMessageRpc, {}, 0), rpc(deathMessageRpc + 1, example, deathMessageBits),
      rpc(deathMessageRpc, exampleAnd(0xff), deathMessageBits + 7), rpc(-1, {0xff}, 8),
      command(commandTopkillers)}},
    // Names: empty, longer than the slot, a printf format, colour braces, Windows-1251 bytes.
    {"names",
     {player(1, ""), player(2, "Abcdefghijklmnopqrstuvwxyz0123"), player(3, "%s%n%x%%"),
      player(4, "{FF0000}Red}{"), player(5, "\xC0\xE1\xE2\xFF\xA8\xB8", 0), death(1, 2), death(2, 3),
      death(3, 4), death(4, 5), death(5, 1), player(6, "Abcdefghijklmnopqrstuvwxyz0999"), death(6, 2),
      leave(4), death(4, 4), command(commandTopkillers), command(commandTopdeaths)}},
    // Counting off and on, a board switching it on, Clearrr, letter case, junk.
    {"counting",
     {player(1, "Alice", red),
      player(2, "Bob", green),
      local(1),
      command(commandTk),
      death(1, 2),
      command(commandTk, 0x3),
      death(1, 2),
      command(commandTk, 0x1),
      command(commandMykills, 0x7f),
      death(1, 2),
      command(commandTopkillers, 0x155),
      death(2, 1),
      commandWith(commandClearrr, "now"),
      death(1, 2),
      commandWith(commandMydeaths, "%s"),
      rawLine("hello"),
      rawLine("/Unknown"),
      rawLine("/"),
      rawLine(std::string("/") + chatCommandNames[commandTopkillers]),
      command(commandTopdeaths)}},
    // Enough renames at one ID to fill the kill book's departed table and go past it.
    {"full-departed",
     {player(2, "Bob", green), death(5, 2), death(5, 2), burst(5, 2, 1100, "Renamed"), death(5, 2),
      command(commandTopkillers), command(commandClearrr), death(5, 2)}},
};

// Read back with the target's own reader, each seed must give the steps it was written from.
bool readsBack(const std::vector<uint8_t>& bytes, const std::vector<Step>& steps) {
  fuzz::StepReader reader(bytes.data(), bytes.size());
  Step read;
  for (const Step& written : steps) {
    if (!reader.next(read) || read.kind != written.kind || read.payload != written.payload ||
        read.bitLength != written.bitLength || read.id != written.id || read.name != written.name ||
        (written.kind == Step::Kind::type && fuzz::typedLine(read) != fuzz::typedLine(written)) ||
        read.frames != written.frames || read.rounds != written.rounds || read.victim != written.victim)
      return false;
  }
  return !reader.next(read);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_plugin_seeds DIR\n");
    return 2;
  }
  for (const Seed& seed : seeds) {
    fuzz::StepWriter writer;
    for (const Step& step : seed.steps) writer.add(step);
    if (!readsBack(writer.bytes(), seed.steps)) {
      std::fprintf(stderr, "write_plugin_seeds: %s does not read back as written\n", seed.file);
      return 1;
    }
    const std::string path = std::string(argv[1]) + "/" + seed.file;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr ||
        std::fwrite(writer.bytes().data(), 1, writer.bytes().size(), file) != writer.bytes().size() ||
        std::fclose(file) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}

// The plug-in fuzz target's input: a sequence of steps, each an opcode byte and its fields, read front
// to back. Every byte sequence reads as some steps; a step cut short by the end of the input is left
// out. The writer is here too, so the seed corpus is made from the same format the target reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "book_invariants.h"
#include "corvane.h"

namespace fuzz {

struct Step {
  enum class Kind { death, rpc, player, leave, local, type, frame, burst };
  Kind kind = Kind::death;

  // death: the bytes of a death message, as the network library writes it. rpc: any payload.
  int32_t rpcId = 0;
  std::vector<uint8_t> payload;
  int bitLength = 0;  // 0 to 8 per payload byte

  uint16_t id = 0;  // player, leave, local; burst: the killer
  uint32_t color = 0;
  std::string name;  // player: any bytes; burst: what each round's name starts with

  // type: one of the plug-in's commands, or a line of raw bytes.
  int command = 0;  // an index into commandOfForm, or rawLine
  bool withArguments = false;
  uint16_t caseFlips = 0;  // bit i set: letter i of the command's name in the other case
  std::string text;        // the arguments, or the raw line

  int frames = 0;  // frame

  uint16_t victim = 0;  // burst
  int rounds = 0;       // burst: 1 to maxBurstRounds
};

// The command each form of a type step names, in an order of the input format's own that the corpus
// is written in; what the player types may differ in case from the name.
constexpr ChatCommandId commandOfForm[] = {commandTk,       commandClearrr,    commandMykills,
                                           commandMydeaths, commandTopkillers, commandTopdeaths};
constexpr int commandCount = int(sizeof commandOfForm / sizeof commandOfForm[0]);
constexpr bool everyCommandHasAForm() {
  for (int id = 0; id < chatCommands; ++id) {
    bool found = false;
    for (ChatCommandId command : commandOfForm) found = found || command == id;
    if (!found) return false;
  }
  return commandCount == chatCommands;
}
static_assert(everyCommandHasAForm(), "a form for each command, and for nothing else");
constexpr int rawLine = commandCount;
constexpr int typeForms = 8;  // the commands, then raw lines for the rest

// Enough rounds for one burst to fill a departed table of 1000 rows and push on past it.
constexpr int maxBurstRounds = 1200;

// Opcode modulo opcodeSpan picks the kind; the death message takes the largest share.
constexpr int opcodeSpan = 32;
constexpr Step::Kind kindOfOpcode[opcodeSpan] = {
    Step::Kind::death,  Step::Kind::death,  Step::Kind::death,  Step::Kind::death,  Step::Kind::death,
    Step::Kind::death,  Step::Kind::death,  Step::Kind::death,  Step::Kind::death,  Step::Kind::death,
    Step::Kind::death,  Step::Kind::death,  Step::Kind::death,  Step::Kind::rpc,    Step::Kind::rpc,
    Step::Kind::rpc,    Step::Kind::rpc,    Step::Kind::player, Step::Kind::player, Step::Kind::player,
    Step::Kind::player, Step::Kind::player, Step::Kind::leave,  Step::Kind::leave,  Step::Kind::local,
    Step::Kind::type,   Step::Kind::type,   Step::Kind::type,   Step::Kind::type,   Step::Kind::type,
    Step::Kind::frame,  Step::Kind::burst,
};

// The writer spells each kind with the first opcode that reads as it.
constexpr bool everyKindHasAnOpcode() {
  for (int kind = 0; kind <= int(Step::Kind::burst); ++kind) {
    bool found = false;
    for (Step::Kind opcodeKind : kindOfOpcode) found = found || int(opcodeKind) == kind;
    if (!found) return false;
  }
  return true;
}
static_assert(everyKindHasAnOpcode(), "a kind of step no opcode reads as");

class StepReader {
 public:
  StepReader(const uint8_t* data, std::size_t size) : data(data), size(size) {}

  // False at the end of the input, or when the next step is cut short.
  bool next(Step& step) {
    uint8_t opcode = 0;
    if (!byte(opcode)) return false;
    step = Step{};
    step.kind = kindOfOpcode[opcode % opcodeSpan];
    switch (step.kind) {
      case Step::Kind::death:
        step.rpcId = deathMessageRpc;
        step.bitLength = deathMessageBits;
        return bytes(deathMessageBytes, step.payload);
      case Step::Kind::rpc: {
        uint32_t id = 0;
        uint8_t length = 0;
        uint16_t bits = 0;
        if (!u32(id) || !byte(length) || !bytes(length, step.payload) || !u16(bits)) return false;
        step.rpcId = int32_t(id);
        step.bitLength = bits % (8 * length + 1);
        return true;
      }
      case Step::Kind::player: {
        uint8_t length = 0;
        return u16(step.id) && u32(step.color) && byte(length) && text(length, step.name);
      }
      case Step::Kind::leave:
      case Step::Kind::local:
        return u16(step.id);
      case Step::Kind::type: {
        uint8_t form = 0, length = 0;
        if (!byte(form) || !u16(step.caseFlips) || !byte(length) || !text(length, step.text)) return false;
        step.command = form % typeForms < commandCount ? form % typeForms : rawLine;
        step.withArguments = (form / typeForms) % 2 == 1;
        return true;
      }
      case Step::Kind::frame: {
        uint8_t frames = 0;
        if (!byte(frames)) return false;
        step.frames = frames;
        return true;
      }
      case Step::Kind::burst: {
        uint16_t rounds = 0;
        uint8_t length = 0;
        if (!u16(step.id) || !u16(step.victim) || !u16(rounds) || !byte(length) || !text(length, step.name))
          return false;
        step.rounds = 1 + rounds % maxBurstRounds;
        return true;
      }
    }
    return false;
  }

 private:
  bool byte(uint8_t& value) {
    if (at == size) return false;
    value = data[at++];
    return true;
  }
  bool u16(uint16_t& value) {
    uint8_t low = 0, high = 0;
    if (!byte(low) || !byte(high)) return false;
    value = uint16_t(low | high << 8);
    return true;
  }
  bool u32(uint32_t& value) {
    uint16_t low = 0, high = 0;
    if (!u16(low) || !u16(high)) return false;
    value = uint32_t(low) | uint32_t(high) << 16;
    return true;
  }
  bool bytes(std::size_t count, std::vector<uint8_t>& out) {
    if (size - at < count) return false;
    out.assign(data + at, data + at + count);
    at += count;
    return true;
  }
  bool text(std::size_t count, std::string& out) {
    if (size - at < count) return false;
    out.assign(reinterpret_cast<const char*>(data + at), count);
    at += count;
    return true;
  }

  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

// The line a type step types.
inline std::string typedLine(const Step& step) {
  if (step.command == rawLine) return step.text;
  std::string line = "/";
  const std::string name = chatCommandNames[commandOfForm[step.command]];
  for (std::size_t i = 0; i < name.size(); ++i) {
    char letter = name[i];
    if (i < 16 && (step.caseFlips >> i & 1u) != 0)
      letter = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : char(letter - 'A' + 'a');
    line += letter;
  }
  if (step.withArguments) line += " " + step.text;
  return line;
}

// The writer, for the seeds: the first opcode of each kind, then the fields in the order read.
class StepWriter {
 public:
  void add(const Step& step) {
    int opcode = 0;
    while (kindOfOpcode[opcode] != step.kind) ++opcode;
    byte(uint8_t(opcode));
    switch (step.kind) {
      case Step::Kind::death:
        for (std::size_t i = 0; i < deathMessageBytes; ++i) byte(step.payload.at(i));
        break;
      case Step::Kind::rpc:
        u32(uint32_t(step.rpcId));
        byte(uint8_t(step.payload.size()));
        for (uint8_t b : step.payload) byte(b);
        u16(uint16_t(step.bitLength));
        break;
      case Step::Kind::player:
        u16(step.id);
        u32(step.color);
        text(step.name);
        break;
      case Step::Kind::leave:
      case Step::Kind::local:
        u16(step.id);
        break;
      case Step::Kind::type:
        byte(uint8_t(step.command + (step.withArguments ? typeForms : 0)));
        u16(step.caseFlips);
        text(step.text);
        break;
      case Step::Kind::frame:
        byte(uint8_t(step.frames));
        break;
      case Step::Kind::burst:
        u16(step.id);
        u16(step.victim);
        u16(uint16_t(step.rounds - 1));
        text(step.name);
        break;
    }
  }

  const std::vector<uint8_t>& bytes() const { return out; }

 private:
  void byte(uint8_t value) { out.push_back(value); }
  void u16(uint16_t value) {
    byte(uint8_t(value));
    byte(uint8_t(value >> 8));
  }
  void u32(uint32_t value) {
    u16(uint16_t(value));
    u16(uint16_t(value >> 16));
  }
  void text(const std::string& value) {
    byte(uint8_t(value.size()));
    out.insert(out.end(), value.begin(), value.end());
  }

  std::vector<uint8_t> out;
};

}  // namespace fuzz

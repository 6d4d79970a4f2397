// A session script: what the player and the server do, one action a line, read whole and checked
// before any of it is played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol.h"

namespace sim {

constexpr int maxFramesAtOnce = 1000000;  // a typo should not keep the host busy for hours
// All the frames of a session, its `frame` lines' together: about a minute of play here
// (docs/performance.md), where the session's bound alone would let it play for a day.
constexpr uint64_t maxFramesInSession = 6000000000;
constexpr uint32_t defaultPlayerColor = 0xFFFFFFFF;

struct Action {
  enum class Kind { player, leave, local, game, samp, start, frame, wait, death, rpc, type };
  static constexpr std::size_t kinds = std::size_t(Kind::type) + 1;  // the last kind above, plus one
  explicit Action(Kind kind) : kind(kind) {}

  Kind kind;

  uint16_t playerId = 0;           // player, leave, local
  std::string text;                // player: the name; type: the line; both as Windows-1251 bytes
  uint32_t color = 0;              // player
  std::optional<int> gameState;    // game: absent for "game none"
  bool clientInitialized = false;  // samp
  int frames = 0;                  // frame
  uint32_t milliseconds = 0;       // wait
  int32_t rpcId = 0;               // death, rpc
  std::vector<uint8_t> payload;    // death, rpc
  int bitLength = 0;               // death, rpc
};

// What follows an action word on its line: words, split at blanks, or the rest of the line as one text,
// blanks and all, up to a comment.
enum class Takes { words, restOfLine };

// The script's action words, each with the action it names, what follows it and its usage, as errors and
// the help of live play show it. In the order of Action::Kind, so that a kind finds its row at once.
struct ActionWord {
  const char* word;
  Action::Kind kind;
  Takes takes;
  const char* usage;
};
inline constexpr ActionWord actionWords[] = {
    {"player", Action::Kind::player, Takes::words, "player ID NAME [COLOR]"},
    {"leave", Action::Kind::leave, Takes::words, "leave ID"},
    {"local", Action::Kind::local, Takes::words, "local ID"},
    {"game", Action::Kind::game, Takes::words, "game none|STATE"},
    {"samp", Action::Kind::samp, Takes::words, "samp on|off"},
    {"start", Action::Kind::start, Takes::words, "start"},
    {"frame", Action::Kind::frame, Takes::words, "frame [N]"},
    {"wait", Action::Kind::wait, Takes::words, "wait MS"},
    {"death", Action::Kind::death, Takes::words, "death KILLER VICTIM [REASON]"},
    {"rpc", Action::Kind::rpc, Takes::words, "rpc ID HEX [BITS]"},
    {"type", Action::Kind::type, Takes::restOfLine, "type TEXT..."},
};

constexpr bool rowPerKindInOrder() {
  if (std::size(actionWords) != Action::kinds) return false;
  for (std::size_t i = 0; i < std::size(actionWords); ++i)
    if (actionWords[i].kind != Action::Kind(i)) return false;
  return true;
}
static_assert(rowPerKindInOrder(), "every kind of action needs its row, once, in the order of Action::Kind");

constexpr bool usagesStartWithTheirWords() {
  for (const ActionWord& action : actionWords) {
    std::size_t at = 0;
    for (; action.word[at] != '\0'; ++at)
      if (action.usage[at] != action.word[at]) return false;
    if (action.usage[at] != '\0' && action.usage[at] != ' ') return false;
  }
  return true;
}
static_assert(usagesStartWithTheirWords(), "a usage starts with its action word");

// A usage shows the rest of the line taken as one text by "...", and no other.
constexpr bool restOfLineShownInUsage() {
  for (const ActionWord& action : actionWords) {
    std::size_t length = 0;
    while (action.usage[length] != '\0') ++length;
    const bool dots = length >= 3 && action.usage[length - 1] == '.' && action.usage[length - 2] == '.' &&
                      action.usage[length - 3] == '.';
    if (dots != (action.takes == Takes::restOfLine)) return false;
  }
  return true;
}
static_assert(restOfLineShownInUsage(), "a usage ends in \"...\" when its action takes the rest of the line");

// The row of the action `word` names, letter case and all; nullptr when it names none.
constexpr const ActionWord* findActionWord(std::string_view word) {
  for (const ActionWord& action : actionWords)
    if (word == action.word) return &action;
  return nullptr;
}

// The one word that live play knows and a script does not: alone on its line, it lists the actions.
// Beside the action words, as Tab offers it with them.
inline constexpr const char* helpWord = "help";
static_assert(findActionWord(helpWord) == nullptr, "live play's help word names no action");

// What separates a script's words.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a script line as the reader splits it, its comment and blanks dropped; after an action
// word that takes the rest of the line, that text is one word.
std::vector<std::string> lineWords(const std::string& line);

// Turns a session's lines into actions, each line whole as the line splitter gives it. It keeps what
// spans lines: the waits' total, which must stay within the host's 32-bit clock, and the frames' total.
class ScriptReader {
 public:
  // `sourceName` as a message names the source (standardInputSource).
  explicit ScriptReader(std::string sourceName) : sourceName(std::move(sourceName)) {}

  // Line `number`. False on a bad line, with `error` set to "SOURCE:LINE: message"; otherwise
  // `action` holds the line's action, or nothing for a line that is blank or only a comment.
  bool readLine(const std::string& line, int number, std::optional<Action>& action, std::string& error);

 private:
  std::string sourceName;
  uint64_t waited = 0;
  uint64_t framesRun = 0;
};

// The action of a line that a ScriptReader has taken, made again as the session plays: the reading
// that took it makes it the same way, so there is nothing left to refuse. Nothing for a blank line or
// a comment.
std::optional<Action> actionOfCheckedLine(const std::string& line);

}  // namespace sim

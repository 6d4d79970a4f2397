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
using ::deathMessageRpc;

struct Action {
  enum class Kind { player, leave, local, game, samp, start, frame, wait, death, rpc, type };
  static constexpr std::size_t kinds = std::size_t(Kind::type) + 1;  // the last kind above, plus one
  explicit Action(Kind kind, int line) : kind(kind), line(line) {}

  Kind kind;
  int line;  // in the script, from 1

  uint16_t playerId = 0;           // player, leave, local
  std::string text;                // player: the name; type: the line; both as Windows-1251 bytes
  uint32_t color = 0;              // player
  std::optional<int> gameState;    // game: absent for "game none"
  bool clientInitialized = false;  // samp
  int frames = 0;                  // frame
  uint32_t milliseconds = 0;       // wait
  int32_t rpcId = 0;               // death (always 55), rpc
  std::vector<uint8_t> payload;    // death, rpc
  int bitLength = 0;               // death, rpc
};

// The script's action words, each with the action it names and its usage, as errors and the help of
// live play show it. In the order of Action::Kind, so that a kind finds its row at once.
struct ActionWord {
  const char* word;
  Action::Kind kind;
  const char* usage;
};
inline constexpr ActionWord actionWords[] = {
    {"player", Action::Kind::player, "player ID NAME [COLOR]"},
    {"leave", Action::Kind::leave, "leave ID"},
    {"local", Action::Kind::local, "local ID"},
    {"game", Action::Kind::game, "game none|STATE"},
    {"samp", Action::Kind::samp, "samp on|off"},
    {"start", Action::Kind::start, "start"},
    {"frame", Action::Kind::frame, "frame [N]"},
    {"wait", Action::Kind::wait, "wait MS"},
    {"death", Action::Kind::death, "death KILLER VICTIM [REASON]"},
    {"rpc", Action::Kind::rpc, "rpc ID HEX [BITS]"},
    {"type", Action::Kind::type, "type TEXT..."},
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

// What `help` prints in live play: the usage of every action, and the commands `type` can run.
std::string actionsHelp();

// What separates a script's words.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a script line holds `word` and nothing else, blanks and a comment aside.
bool holdsOnlyWord(const std::string& line, const std::string& word);

// Reads a script one line at a time, from a file or as it is typed. It keeps what spans lines: the
// line count, the waits' total, which must stay within the host's 32-bit clock, and the frames' total.
class ScriptReader {
 public:
  explicit ScriptReader(std::string sourceName) : sourceName(std::move(sourceName)) {}

  // The next line, without its line end; `lastLine` when the input's end ends it, not a line feed.
  // False on a bad line, with `error` set to "SOURCE:LINE: message"; otherwise `action` holds the
  // line's action, or nothing for a line that is blank or only a comment.
  bool readLine(const std::string& line, std::optional<Action>& action, std::string& error,
                bool lastLine = false);
  // "SOURCE:LINE: message" for the line after those read: one refused before it is whole.
  std::string errorInNextLine(const std::string& message) const;
  // No line read yet: the next is the first, which may start with a byte order mark.
  bool atFirstLine() const { return lineNumber == 0; }

 private:
  std::string errorInLine(int number, const std::string& message) const;

  std::string sourceName;
  int lineNumber = 0;
  uint64_t waited = 0;
  uint64_t framesRun = 0;
};

// What a carriage return inside a line, anywhere but just before its line feed, is refused with: no
// player can type one. When no line feed ends the first line, the input holds none, and the message
// says how lines end, for a file whose lines end in a carriage return alone.
std::string carriageReturnInLine(bool noLineFeed);

// A line read from a script, its line feed already gone, as the reader takes it: a carriage return
// before the line feed is part of the line end, and editors on Windows may start the first line with a
// byte order mark.
void trimScriptLine(std::string& line, bool firstLine);

// What an editor on Windows may start a file with; no part of the first line, nor of its bound.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Calls `visit(line, lastLine)` with each line of a whole script, trimmed as trimScriptLine trims it,
// and whether the script's end ends it rather than a line feed. Stops when `visit` returns false;
// returns whether every line was visited.
template <typename Visit>
bool forEachScriptLine(const std::string& script, Visit visit);

// Reads a whole script. On the first bad line it stops and sets `error` to "SOURCE:LINE: message".
bool parseSession(const std::string& script, const std::string& sourceName, std::vector<Action>& actions,
                  std::string& error);

// The payload of the server's death message, as the plug-in's protocol.h lays it out.
std::vector<uint8_t> deathMessagePayload(uint16_t killer, uint16_t victim, uint8_t reason);

// Hands one action to the simulated host; returns when the host has done it.
void playAction(const Action& action);

template <typename Visit>
bool forEachScriptLine(const std::string& script, Visit visit) {
  std::string line;
  for (std::size_t at = 0; at <= script.size();) {
    std::size_t end = script.find('\n', at);
    const bool lastLine = end == std::string::npos;
    if (lastLine) end = script.size();
    line.assign(script, at, end - at);
    trimScriptLine(line, at == 0);
    if (!visit(line, lastLine)) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace sim

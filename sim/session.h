// A session script: what the player and the server do, one action a line, read whole and checked
// before any of it is played.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

constexpr int maxFramesAtOnce = 1000000;  // a typo should not keep the host busy for hours
constexpr uint32_t defaultPlayerColor = 0xFFFFFFFF;
constexpr int32_t deathMessageRpc = 55;

struct Action {
  enum class Kind { player, leave, local, game, samp, start, frame, wait, death, rpc, type };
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

// The script's action words, each with the action it names.
struct ActionWord {
  const char* word;
  Action::Kind kind;
};
inline constexpr ActionWord actionWords[] = {
    {"player", Action::Kind::player}, {"leave", Action::Kind::leave}, {"local", Action::Kind::local},
    {"game", Action::Kind::game},     {"samp", Action::Kind::samp},   {"start", Action::Kind::start},
    {"frame", Action::Kind::frame},   {"wait", Action::Kind::wait},   {"death", Action::Kind::death},
    {"rpc", Action::Kind::rpc},       {"type", Action::Kind::type},
};

// What separates a script's words.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a script line holds `word` and nothing else, blanks and a comment aside.
bool holdsOnlyWord(const std::string& line, const std::string& word);

// Turns a session's lines into actions, each line whole as the line splitter gives it. It keeps what
// spans lines: the waits' total, which must stay within the host's 32-bit clock.
class ScriptReader {
 public:
  explicit ScriptReader(std::string sourceName) : sourceName(std::move(sourceName)) {}

  // Line `number`. False on a bad line, with `error` set to "SOURCE:LINE: message"; otherwise
  // `action` holds the line's action, or nothing for a line that is blank or only a comment.
  bool readLine(const std::string& line, int number, std::optional<Action>& action, std::string& error);

 private:
  std::string sourceName;
  uint64_t waited = 0;
};

// The action of a line that a ScriptReader has taken, made again as the session plays: the reading
// that took it makes it the same way, so there is nothing left to refuse. Nothing for a blank line or
// a comment.
std::optional<Action> actionOfCheckedLine(const std::string& line, int number);

// "SOURCE:LINE: message", as every error about a line of a session says it.
std::string errorInLine(const std::string& sourceName, int line, const std::string& message);

// Outside text (a script's, a file name, a word of the command line) as a message shows it: control
// characters and bytes that are not UTF-8 as \xNN, characters that cannot be seen as <U+XXXX>.
std::string shownInMessage(const std::string& text);
// A word as a message quotes it: shown, in double quotes, and cut with its size said when it is long.
std::string quotedInMessage(const std::string& word);

// The payload of the server's death message as the network library writes it: each field's bytes in
// memory order, which on the little-endian client puts the low byte of each ID first.
std::vector<uint8_t> deathMessagePayload(uint16_t killer, uint16_t victim, uint8_t reason);

}  // namespace sim

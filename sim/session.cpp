#include "session.h"

#include <cstdio>

#include "text.h"

namespace sim {

namespace {

constexpr uint32_t clockLimitMs = 0xFFFFFFFF;  // the host's clock is 32 bits of milliseconds
constexpr int64_t maxPlayerId = 0xFFFF;
constexpr int64_t maxReason = 0xFF;
constexpr int64_t maxRpcId = 0x7FFFFFFF;
constexpr int bitsPerByte = 8;

// One line taken apart, its comment dropped: its words, and for `type` the text after the action
// word without the blanks around it.
struct ScriptLine {
  std::vector<std::string> words;
  std::string afterAction;
};

ScriptLine splitLine(const std::string& line) {
  const std::string content = line.substr(0, line.find('#'));
  ScriptLine split;
  std::size_t at = 0;
  auto skipBlanks = [&] {
    while (at < content.size() && isBlank(content[at])) ++at;
  };
  skipBlanks();
  while (at < content.size()) {
    const std::size_t start = at;
    while (at < content.size() && !isBlank(content[at])) ++at;
    split.words.push_back(content.substr(start, at - start));
    skipBlanks();
    if (split.words.size() == 1 && split.words[0] == "type") {
      std::size_t end = content.size();
      while (end > at && isBlank(content[end - 1])) --end;
      split.afterAction = content.substr(at, end - at);
      return split;
    }
  }
  return split;
}

std::string codePointName(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", unsigned(codePoint));
  return name;
}

// Appends how an error line shows the character at text[at], and returns its length in bytes: a control
// character or a byte that is not UTF-8 as \xNN, so that the line stays one line of text on the
// terminal whatever the script holds; a character that cannot be seen or looks like a blank as
// <U+XXXX>, so that a word that seems right can be told from the one the script holds.
std::size_t appendShown(std::string& out, const std::string& text, std::size_t at) {
  char32_t codePoint = 0;
  const std::size_t length = readUtf8(text, at, codePoint);
  if (length == 0) {
    appendEscapedBytes(out, text, at, 1);
    return 1;
  }
  if (isControlCharacter(codePoint))
    appendEscapedBytes(out, text, at, length);
  else if (isInvisibleCharacter(codePoint))
    out += "<" + codePointName(codePoint) + ">";
  else
    out.append(text, at, length);
  return length;
}

std::string shown(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) at += appendShown(out, text, at);
  return out;
}

// Letters on the screen: every escape is ASCII, every other character one letter.
std::size_t lettersIn(const std::string& shownText) {
  std::size_t letters = 0;
  for (char c : shownText)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++letters;
  return letters;
}

// A word quoted in an error, shown, in at most quotedLetters letters between the quotes. A longer word
// is cut, with an ellipsis where it goes on and its size in bytes after the quote, so that a huge word
// still gives a short line. The part shown holds byte `focus`, the one the message is about.
std::string quoted(const std::string& word, std::size_t focus = 0) {
  constexpr std::size_t quotedLetters = 40;
  constexpr std::size_t lettersBeforeFocus = 16;
  const std::string ellipsis = "…";

  // The shown part from byte `from` on, in at most `room` letters; `end` is where it stops.
  auto shownPart = [&word](std::size_t from, std::size_t room, std::size_t& end) {
    std::string part, next;
    std::size_t letters = 0;
    for (end = from; end < word.size(); part += next) {
      next.clear();
      const std::size_t length = appendShown(next, word, end);
      letters += lettersIn(next);
      if (letters > room) break;
      end += length;
    }
    return part;
  };
  std::size_t end = 0;
  const std::string whole = shownPart(0, quotedLetters, end);
  if (end == word.size()) return "\"" + whole + "\"";

  // From the start, unless that leaves the focus out: then from a few letters before it.
  std::size_t start = 0, lettersBefore = 0, lettersFromStart = 0;
  for (std::size_t at = 0; at < focus && at < word.size();) {
    std::string next;
    at += appendShown(next, word, at);
    lettersBefore += lettersIn(next);
    for (lettersFromStart += lettersIn(next); lettersFromStart > lettersBeforeFocus;) {
      std::string first;
      start += appendShown(first, word, start);
      lettersFromStart -= lettersIn(first);
    }
  }
  if (lettersBefore + lettersBeforeFocus <= quotedLetters) start = 0;

  const std::size_t ellipses = start > 0 ? 2 : 1;
  std::string part = (start > 0 ? ellipsis : "") + shownPart(start, quotedLetters - ellipses, end);
  if (end < word.size()) part += ellipsis;
  return "\"" + part + "\" (" + std::to_string(word.size()) + " bytes)";
}

// Where the first byte that is not UTF-8 stands in the text, or its size when there is none.
std::size_t firstMalformedByte(const std::string& text) {
  char32_t codePoint = 0;
  std::size_t at = 0;
  for (std::size_t length; at < text.size() && (length = readUtf8(text, at, codePoint)) > 0;) at += length;
  return at;
}

// Decimal digits only, with a minus sign where the range allows one.
bool readNumber(const std::string& word, int64_t low, int64_t high, int64_t& value) {
  std::size_t at = 0;
  const bool negative = low < 0 && !word.empty() && word[0] == '-';
  if (negative) at = 1;
  if (at == word.size()) return false;
  constexpr uint64_t pastEveryRange = uint64_t(1) << 40;
  uint64_t magnitude = 0;
  for (; at < word.size(); ++at) {
    if (word[at] < '0' || word[at] > '9') return false;
    magnitude = magnitude * 10 + uint64_t(word[at] - '0');
    if (magnitude > pastEveryRange) return false;
  }
  value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  return value >= low && value <= high;
}

bool readHexBytes(const std::string& word, std::vector<uint8_t>& bytes) {
  if (word.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t at = 0; at < word.size(); at += 2) {
    const int high = hexDigitValue(word[at]);
    const int low = hexDigitValue(word[at + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(uint8_t(high * 16 + low));
  }
  return true;
}

// The parsers of the actions. Each reads its words into `action` or says what is wrong.
class LineReader {
 public:
  LineReader(const ScriptLine& line, Action& action, std::string& problem)
      : words(line.words), afterAction(line.afterAction), action(action), problem(problem) {}

  bool read();

 private:
  bool wordCount(std::size_t least, std::size_t most, const char* usage) {
    const std::size_t given = words.size() - 1;
    if (given >= least && given <= most) return true;
    problem =
        std::string(given < least ? "too few words" : "too many words") + ": expected \"" + usage + "\"";
    return false;
  }

  bool number(std::size_t word, const char* what, int64_t low, int64_t high, int64_t& value) {
    if (readNumber(words[word], low, high, value)) return true;
    problem = std::string(what) + " must be a number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not " + quoted(words[word]);
    return false;
  }

  bool playerId(std::size_t word, const char* what, uint16_t& id) {
    int64_t value = 0;
    if (!number(word, what, 0, maxPlayerId, value)) return false;
    id = uint16_t(value);
    return true;
  }

  bool cp1251Text(const std::string& utf8, const char* what, std::string& bytes) {
    char32_t missing = 0;
    if (utf8ToCp1251(utf8, bytes, missing)) return true;
    if (missing == 0) {
      problem = std::string(what) + " is not valid UTF-8: " + quoted(utf8, firstMalformedByte(utf8));
    } else {
      // A letter that cannot be seen is named once, by its code point.
      std::string letter;
      appendUtf8(letter, missing);
      problem = std::string(what) + " has a letter that Windows-1251 lacks: " +
                (isInvisibleCharacter(missing) ? codePointName(missing)
                                               : shown(letter) + " (" + codePointName(missing) + ")");
    }
    return false;
  }

  bool readPlayer();
  bool readGame();
  bool readSamp();
  bool readFrame();
  bool readWait();
  bool readDeath();
  bool readRpc();
  bool readType();

  const std::vector<std::string>& words;
  const std::string& afterAction;
  Action& action;
  std::string& problem;
};

bool LineReader::readPlayer() {
  if (!wordCount(2, 3, "player ID NAME [COLOR]")) return false;
  if (!playerId(1, "ID", action.playerId) || !cp1251Text(words[2], "NAME", action.text)) return false;
  action.color = defaultPlayerColor;
  if (words.size() == 4) {
    const std::string& color = words[3];
    std::vector<uint8_t> bytes;
    if (color.size() != 8 || !readHexBytes(color, bytes)) {
      problem = "COLOR must be 8 hex digits, AARRGGBB, not " + quoted(color);
      return false;
    }
    action.color = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  }
  return true;
}

bool LineReader::readGame() {
  if (!wordCount(1, 1, "game none|STATE")) return false;
  if (words[1] == "none") return true;
  int64_t state = 0;
  if (!readNumber(words[1], INT32_MIN, INT32_MAX, state)) {
    problem = "STATE must be \"none\" or a number from " + std::to_string(INT32_MIN) + " to " +
              std::to_string(INT32_MAX) + ", not " + quoted(words[1]);
    return false;
  }
  action.gameState = int(state);
  return true;
}

bool LineReader::readSamp() {
  if (!wordCount(1, 1, "samp on|off")) return false;
  if (words[1] != "on" && words[1] != "off") {
    problem = "samp takes \"on\" or \"off\", not " + quoted(words[1]);
    return false;
  }
  action.clientInitialized = words[1] == "on";
  return true;
}

bool LineReader::readFrame() {
  if (!wordCount(0, 1, "frame [N]")) return false;
  int64_t frames = 1;
  if (words.size() == 2 && !number(1, "N", 1, maxFramesAtOnce, frames)) return false;
  action.frames = int(frames);
  return true;
}

bool LineReader::readWait() {
  if (!wordCount(1, 1, "wait MS")) return false;
  int64_t milliseconds = 0;
  if (!number(1, "MS", 0, clockLimitMs, milliseconds)) return false;
  action.milliseconds = uint32_t(milliseconds);
  return true;
}

bool LineReader::readDeath() {
  if (!wordCount(2, 3, "death KILLER VICTIM [REASON]")) return false;
  uint16_t killer = 0, victim = 0;
  int64_t reason = 0;
  if (!playerId(1, "KILLER", killer) || !playerId(2, "VICTIM", victim)) return false;
  if (words.size() == 4 && !number(3, "REASON", 0, maxReason, reason)) return false;
  action.rpcId = deathMessageRpc;
  action.payload = deathMessagePayload(killer, victim, uint8_t(reason));
  action.bitLength = int(action.payload.size()) * bitsPerByte;
  return true;
}

bool LineReader::readRpc() {
  if (!wordCount(2, 3, "rpc ID HEX [BITS]")) return false;
  int64_t id = 0;
  if (!number(1, "ID", 0, maxRpcId, id)) return false;
  if (!readHexBytes(words[2], action.payload)) {
    problem = "HEX must be whole bytes of hex digits, not " + quoted(words[2]);
    return false;
  }
  const int64_t allBits = int64_t(action.payload.size()) * bitsPerByte;
  int64_t bits = allBits;
  if (words.size() == 4 && !number(3, "BITS", 0, allBits, bits)) return false;
  action.rpcId = int32_t(id);
  action.bitLength = int(bits);
  return true;
}

bool LineReader::readType() {
  if (afterAction.empty()) {
    problem = "too few words: expected \"type TEXT...\"";
    return false;
  }
  return cp1251Text(afterAction, "TEXT", action.text);
}

std::optional<Action::Kind> kindOf(const std::string& name) {
  for (const ActionWord& action : actionWords)
    if (name == action.word) return action.kind;
  return std::nullopt;
}

bool LineReader::read() {
  using Kind = Action::Kind;
  switch (action.kind) {
    case Kind::player:
      return readPlayer();
    case Kind::leave:
      return wordCount(1, 1, "leave ID") && playerId(1, "ID", action.playerId);
    case Kind::local:
      return wordCount(1, 1, "local ID") && playerId(1, "ID", action.playerId);
    case Kind::game:
      return readGame();
    case Kind::samp:
      return readSamp();
    case Kind::start:
      return wordCount(0, 0, "start");
    case Kind::frame:
      return readFrame();
    case Kind::wait:
      return readWait();
    case Kind::death:
      return readDeath();
    case Kind::rpc:
      return readRpc();
    case Kind::type:
      return readType();
  }
  return false;
}

}  // namespace

bool holdsOnlyWord(const std::string& line, const std::string& word) {
  const ScriptLine split = splitLine(line);
  return split.words.size() == 1 && split.words[0] == word;
}

std::string shownInMessage(const std::string& text) { return shown(text); }

std::string quotedInMessage(const std::string& word) { return quoted(word); }

std::vector<uint8_t> deathMessagePayload(uint16_t killer, uint16_t victim, uint8_t reason) {
  return {uint8_t(killer), uint8_t(killer >> 8), uint8_t(victim), uint8_t(victim >> 8), reason};
}

std::string errorInLine(const std::string& sourceName, int line, const std::string& message) {
  return shown(sourceName) + ":" + std::to_string(line) + ": " + message;
}

bool ScriptReader::readLine(const std::string& line, int number, std::optional<Action>& action,
                            std::string& error) {
  action.reset();
  auto fail = [&](const std::string& message) {
    error = errorInLine(sourceName, number, message);
    return false;
  };
  const ScriptLine split = splitLine(line);
  if (split.words.empty()) return true;
  const std::optional<Action::Kind> kind = kindOf(split.words[0]);
  if (!kind) return fail("unknown action " + quoted(split.words[0]));

  Action read(*kind, number);
  std::string problem;
  if (!LineReader(split, read, problem).read()) return fail(problem);
  if (read.kind == Action::Kind::wait) {
    // A refused wait is not played, so it must not count towards the later ones.
    const uint64_t total = waited + read.milliseconds;
    if (total > clockLimitMs)
      return fail("the waits add up to " + std::to_string(total) +
                  " ms, past the end of the host's clock at " + std::to_string(clockLimitMs) + " ms");
    waited = total;
  }
  action = std::move(read);
  return true;
}

std::optional<Action> actionOfCheckedLine(const std::string& line, int number) {
  // Read alone, the line is read as it was among the others: the waits before it, which alone could
  // have refused it, were within the clock.
  ScriptReader alone{std::string()};
  std::optional<Action> action;
  std::string none;
  alone.readLine(line, number, action, none);
  return action;
}

}  // namespace sim

/*
 * Turns script lines into actions, or into a message naming the source and line number.
 * splitLine() drops the comment and cuts the words, the first word picks the kind of action, and
 * LineReader checks the others against that kind's rules and fills the Action.
 * ScriptReader::readLine() then adds waits and frames to totals kept from line to line, so one
 * reader has to see the whole session for its limits to hold. actionOfCheckedLine() reads an
 * accepted line again by itself.
 */
#include "session.h"

#include "line_splitter.h"
#include "text.h"
#include "utf8.h"

namespace sim {

namespace {

constexpr uint32_t clockLimitMs = 0xFFFFFFFF;  // the host's clock is 32 bits of milliseconds
constexpr int64_t maxPlayerId = deathMessageFieldMax(deathKiller);  // the IDs the wire carries
constexpr int64_t maxReason = deathMessageFieldMax(deathReason);
// The largest int32_t, as readRpc() narrows the number to that type.
constexpr int64_t maxRpcId = 0x7FFFFFFF;
constexpr int bitsPerByte = 8;

// One line taken apart, its comment dropped: its words, and for an action that takes the rest of the
// line the text after the action word without the blanks around it.
struct ScriptLine {
  std::vector<std::string> words;
  // Empty unless the action takes the rest of the line; words then holds the action word alone.
  std::string afterAction;
};

// A '#' starts the comment wherever it stands, even inside the text of an action that takes the
// rest of the line. For such an action word W, "W  a  b # c" gives the words {W} and the text "a
// b", its inner blanks kept.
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
    // Looked up once, after the first word. The blanks behind it are already skipped, so `at`
    // stands on the text's first character.
    const ActionWord* const action = split.words.size() == 1 ? findActionWord(split.words[0]) : nullptr;
    if (action != nullptr && action->takes == Takes::restOfLine) {
      std::size_t end = content.size();
      while (end > at && isBlank(content[end - 1])) --end;
      split.afterAction = content.substr(at, end - at);
      return split;
    }
  }
  return split;
}

// Decimal digits only, with a minus sign where the range allows one.
bool readNumber(const std::string& word, int64_t low, int64_t high, int64_t& value) {
  std::size_t at = 0;
  const bool negative = low < 0 && !word.empty() && word[0] == '-';
  if (negative) at = 1;
  // An empty word, or a minus sign alone, has no digits to read.
  if (at == word.size()) return false;
  // Compared after each digit, so the magnitude is at most 2^40 before it is multiplied by ten,
  // and a word of any length cannot overflow 64 bits.
  constexpr uint64_t pastEveryRange = uint64_t(1) << 40;
  uint64_t magnitude = 0;
  for (; at < word.size(); ++at) {
    if (word[at] < '0' || word[at] > '9') return false;
    magnitude = magnitude * 10 + uint64_t(word[at] - '0');
    if (magnitude > pastEveryRange) return false;
  }
  // Set even when the range check below fails, so callers use it only after true.
  value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  return value >= low && value <= high;
}

// Two digits make a byte: "1203" gives 1 * 16 + 2 = 18, then 3. An odd number of digits is
// refused; after a bad digit, `bytes` holds the pairs read before it.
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
  // Keeps references only, so the split line, the action and the problem must outlive the reader.
  LineReader(const ScriptLine& line, Action& action, std::string& problem)
      : words(line.words), afterAction(line.afterAction), action(action), problem(problem) {}

  bool read();

 private:
  // Counts the words after the action word. The line must have at least one word, which readLine()
  // sees to, or the subtraction would wrap around.
  bool wordCount(std::size_t least, std::size_t most) {
    const std::size_t given = words.size() - 1;
    if (given >= least && given <= most) return true;
    problem = std::string(given < least ? "too few words" : "too many words") + ": expected " + usage();
    return false;
  }

  // The kind is the index, so actionWords has to stay in the order of Action::Kind.
  std::string usage() const { return "\"" + std::string(actionWords[std::size_t(action.kind)].usage) + "\""; }

  // `word` is an index that is not checked here: wordCount() must have passed first, and an
  // optional word needs a look at words.size().
  bool number(std::size_t word, const char* what, int64_t low, int64_t high, int64_t& value) {
    if (readNumber(words[word], low, high, value)) return true;
    problem = std::string(what) + " must be a number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not " + quotedInMessage(words[word]);
    return false;
  }

  bool playerId(std::size_t word, const char* what, uint16_t& id) {
    int64_t value = 0;
    if (!number(word, what, 0, maxPlayerId, value)) return false;
    // Narrowed only after the range check; narrowed before it, 65537 would pass as player 1.
    id = uint16_t(value);
    return true;
  }

  bool cp1251Text(const std::string& utf8, const char* what, std::string& bytes) {
    char32_t missing = 0;
    if (utf8ToCp1251(utf8, bytes, missing)) return true;
    // `missing` tells the two failures apart: still 0 when the bytes are not UTF-8, otherwise the
    // code point that has no place in Windows-1251.
    if (missing == 0) {
      problem = std::string(what) + " is not valid UTF-8: " + quotedInMessage(utf8, firstMalformedByte(utf8));
    } else {
      // A letter that cannot be seen, or that draws only onto another, is named once, by its code point.
      std::string letter;
      utf8::append(letter, missing);
      problem = std::string(what) + " has a letter that Windows-1251 lacks: " +
                (isInvisibleCharacter(missing) || isCombiningMark(missing)
                     ? codePointName(missing)
                     : shownInMessage(letter) + " (" + codePointName(missing) + ")");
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
  if (!wordCount(2, 3)) return false;
  // Checked from left to right, so the message is about the first word that is wrong.
  if (!playerId(1, "ID", action.playerId) || !cp1251Text(words[2], "NAME", action.text)) return false;
  action.color = defaultPlayerColor;
  if (words.size() == 4) {
    const std::string& color = words[3];
    std::vector<uint8_t> bytes;
    // The length check also guarantees the four bytes that are indexed below.
    if (color.size() != 8 || !readHexBytes(color, bytes)) {
      problem = "COLOR must be 8 hex digits, AARRGGBB, not " + quotedInMessage(color);
      return false;
    }
    // "80102030" gives the bytes 128, 16, 32 and 48, and so 0x80102030. Without the casts the
    // first byte would be shifted as a signed int, into its sign bit.
    action.color = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  }
  return true;
}

bool LineReader::readGame() {
  if (!wordCount(1, 1)) return false;
  // Leaves gameState as the Action was constructed.
  if (words[1] == "none") return true;
  int64_t state = 0;
  if (!readNumber(words[1], INT32_MIN, INT32_MAX, state)) {
    problem = "STATE must be \"none\" or a number from " + std::to_string(INT32_MIN) + " to " +
              std::to_string(INT32_MAX) + ", not " + quotedInMessage(words[1]);
    return false;
  }
  action.gameState = int(state);
  return true;
}

bool LineReader::readSamp() {
  if (!wordCount(1, 1)) return false;
  if (words[1] != "on" && words[1] != "off") {
    problem = "samp takes \"on\" or \"off\", not " + quotedInMessage(words[1]);
    return false;
  }
  action.clientInitialized = words[1] == "on";
  return true;
}

bool LineReader::readFrame() {
  if (!wordCount(0, 1)) return false;
  int64_t frames = 1;
  if (words.size() == 2 && !number(1, "N", 1, maxFramesAtOnce, frames)) return false;
  action.frames = int(frames);
  return true;
}

bool LineReader::readWait() {
  if (!wordCount(1, 1)) return false;
  int64_t milliseconds = 0;
  if (!number(1, "MS", 0, clockLimitMs, milliseconds)) return false;
  action.milliseconds = uint32_t(milliseconds);
  return true;
}

bool LineReader::readDeath() {
  if (!wordCount(2, 3)) return false;
  uint16_t killer = 0, victim = 0;
  int64_t reason = 0;
  if (!playerId(1, "KILLER", killer) || !playerId(2, "VICTIM", victim)) return false;
  if (words.size() == 4 && !number(3, "REASON", 0, maxReason, reason)) return false;
  action.rpcId = deathMessageRpc;
  // A death becomes an ordinary RPC here, so playing it needs no code of its own. A REASON left
  // out is sent as 0.
  const DeathMessagePayload payload = writeDeathMessage(killer, victim, uint8_t(reason));
  action.payload.assign(payload.begin(), payload.end());
  action.bitLength = deathMessageBits;
  return true;
}

bool LineReader::readRpc() {
  if (!wordCount(2, 3)) return false;
  int64_t id = 0;
  if (!number(1, "ID", 0, maxRpcId, id)) return false;
  if (!readHexBytes(words[2], action.payload)) {
    problem = "HEX must be whole bytes of hex digits, not " + quotedInMessage(words[2]);
    return false;
  }
  // BITS may cut the payload short but never reach past it: with HEX "0102" there are 16 bits, so
  // 9 is accepted and 17 refused. Left out, it is all of them.
  const int64_t allBits = int64_t(action.payload.size()) * bitsPerByte;
  int64_t bits = allBits;
  if (words.size() == 4 && !number(3, "BITS", 0, allBits, bits)) return false;
  action.rpcId = int32_t(id);
  action.bitLength = int(bits);
  return true;
}

bool LineReader::readType() {
  // wordCount() would not do here: splitLine() puts the text in afterAction and leaves one word.
  if (afterAction.empty()) {
    problem = "too few words: expected " + usage();
    return false;
  }
  return cp1251Text(afterAction, "TEXT", action.text);
}

bool LineReader::read() {
  using Kind = Action::Kind;
  switch (action.kind) {
    case Kind::player:
      return readPlayer();
    case Kind::leave:
    case Kind::local:
      return wordCount(1, 1) && playerId(1, "ID", action.playerId);
    case Kind::game:
      return readGame();
    case Kind::samp:
      return readSamp();
    case Kind::start:
      return wordCount(0, 0);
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

// The text of an action that takes the rest of the line comes back as one last word, blanks and
// all.
std::vector<std::string> lineWords(const std::string& line) {
  ScriptLine split = splitLine(line);
  if (!split.afterAction.empty()) split.words.push_back(std::move(split.afterAction));
  return split.words;
}

// True with an action when the line has one, true with none for a blank line or a comment alone,
// and false with `error` set when it is refused. `error` is not touched otherwise.
bool ScriptReader::readLine(const std::string& line, int number, std::optional<Action>& action,
                            std::string& error) {
  action.reset();
  auto fail = [&](const std::string& message) {
    error = errorInLine(sourceName, number, message);
    return false;
  };
  const ScriptLine split = splitLine(line);
  if (split.words.empty()) return true;
  const ActionWord* const named = findActionWord(split.words[0]);
  if (named == nullptr) return fail("unknown action " + quotedInMessage(split.words[0]));

  // Filled apart from the caller's `action`, which is set only once every check has passed; a
  // refused line leaves it empty.
  Action read(named->kind);
  std::string problem;
  if (!LineReader(split, read, problem).read()) return fail(problem);
  // A refused wait or frame line is not played, so it must not count towards the later ones.
  if (read.kind == Action::Kind::wait) {
    const uint64_t total = waited + read.milliseconds;
    // Waits of 4294967295 ms in all still pass; 1 ms more is refused.
    if (total > clockLimitMs)
      return fail("the waits add up to " + std::to_string(total) +
                  " ms, past the end of the host's clock at " + std::to_string(clockLimitMs) + " ms");
    waited = total;
  }
  if (read.kind == Action::Kind::frame) {
    const uint64_t total = framesRun + uint64_t(read.frames);
    // Each line is already held to maxFramesAtOnce; this bounds what many such lines add up to.
    if (total > maxFramesInSession)
      return fail("the frames add up to " + std::to_string(total) + ", past the most a session may run, " +
                  std::to_string(maxFramesInSession));
    framesRun = total;
  }
  action = std::move(read);
  return true;
}

// Gives no action for a blank line or a comment. A line refused for its own words would give none
// either, its message dropped, so this is for lines that readLine() has accepted.
std::optional<Action> actionOfCheckedLine(const std::string& line) {
  // Read alone, the line is read as it was among the others: the waits and frames before it, which
  // alone could have refused it, were within their bounds.
  ScriptReader alone{std::string()};
  std::optional<Action> action;
  std::string none;
  alone.readLine(line, 0, action, none);  // refusing nothing, it names no line
  return action;
}

}  // namespace sim

// Reading a session: from a file, from standard input or the built-in demo, each line checked as soon
// as it is whole, and within bounds, so that no input can take the machine's memory or keep the
// program reading.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "line_splitter.h"
#include "session.h"

namespace sim {

constexpr std::size_t maxSessionBytes = std::size_t(256) << 20;  // a whole session, line ends counted

struct InputLimits {
  std::size_t lineBytes = maxLineBytes;
  std::size_t sessionBytes = maxSessionBytes;
};

// A session read whole and checked, ready to play: its lines, kept once as the line splitter gave them.
// Its actions are made from their lines one at a time as it plays, so that its memory is its text and not
// its actions too, which are far larger.
class Session {
 public:
  Session() = default;  // the empty session, which plays nothing

  // Calls `play` with each action, in the order of the lines; stops when `play` returns false.
  void forEachAction(const std::function<bool(const Action&)>& play) const;

 private:
  friend class SessionInput;

  std::string text;  // the lines, each but the first after a line feed
};

// Takes a session's bytes as they are read, in pieces of any size, checks each line as soon as it is
// whole, and keeps the text for playing. Reading stops at the first bad line: one that the line
// splitter refuses, one refused by the script reader, or the line in which the session passes its
// limit, each said as soon as the byte that makes it bad is seen.
class SessionInput {
 public:
  // `sourceName` as a message names the source (standardInputSource).
  explicit SessionInput(std::string sourceName, InputLimits limits = {});

  // The next bytes. False once the session is refused, with error() set to "SOURCE:LINE: message":
  // read no more.
  bool take(const char* bytes, std::size_t size);
  // The input has ended: checks the last line, which no line feed ends.
  bool finish();

  const std::string& error() const { return problem; }
  // Once finish() has said true: the session, its text handed over without a copy.
  Session release();
  // Room for the whole text, when its size is known, so that keeping its lines costs its size and no more.
  void expect(std::size_t bytes) { text.reserve(std::min(bytes, limits.sessionBytes)); }

 private:
  bool refuse(const std::string& error);
  // Checks a line the splitter gave, and keeps it.
  bool check(const Line& line);
  // Room for `more` bytes after the lines kept, when the text's size was not known.
  void makeRoom(std::size_t more);

  static constexpr std::size_t firstRoom = std::size_t(64) << 10;

  std::string sourceName;
  InputLimits limits;
  LineSplitter lines;
  ScriptReader reader;
  std::size_t taken = 0;  // of the session's bytes, line ends counted
  std::string text;       // the lines kept, as in Session
  bool refused = false;
  std::string problem;
};

// Checks a session given whole, as the built-in demo is, its source named `name` as a message names it;
// false with the first bad line in `error`.
bool checkSession(const std::string& name, std::string_view text, Session& session, std::string& error);

enum class SessionRead {
  read,
  notAFile,  // what the command line names cannot be opened, or is a folder
  refused,   // the file cannot be read, or the session is bad or past its bounds
};

// Reads and checks the session a command line names: `path` a file, "-" standard input, nothing the
// built-in demo. Unless it is read, the line for standard error is in `error`: the first bad line
// ("NAME:LINE: message"), or why the file cannot be read.
SessionRead readSession(const std::optional<std::string>& path, Session& session, std::string& error);

}  // namespace sim

// Reading a session: from a file, from standard input or the built-in demo, each line checked as soon
// as it is whole, and within bounds, so that no input can take the machine's memory or keep the
// program reading.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "session.h"

namespace sim {

constexpr std::size_t maxLineBytes = std::size_t(64) << 10;      // a line, its line feed not counted
constexpr std::size_t maxSessionBytes = std::size_t(256) << 20;  // a whole session, line ends counted

// What a line past `lineBytes` is refused with.
std::string lineTooLong(std::size_t lineBytes = maxLineBytes);

struct InputLimits {
  std::size_t lineBytes = maxLineBytes;
  std::size_t sessionBytes = maxSessionBytes;
};

// Takes a session's bytes as they are read, in pieces of any size, checks each line as soon as it is
// whole, and keeps the text for playing. Reading stops at the first bad line: a line refused by the
// script reader, a NUL byte, a line past its limit or a session past its limit, each said as soon as
// the byte that makes it bad is seen.
class SessionInput {
 public:
  explicit SessionInput(std::string sourceName, InputLimits limits = {});

  // The next bytes. False once the session is refused, with error() set to "SOURCE:LINE: message":
  // read no more.
  bool take(const char* bytes, std::size_t size);
  // The input has ended: checks the last line, which no line feed ends.
  bool finish();

  const std::string& error() const { return problem; }
  // The bytes taken, as they came; a whole checked script once finish() has said true.
  const std::string& script() const { return text; }
  // Hands the text over without copying it: a large session is kept once.
  std::string releaseScript() { return std::move(text); }
  // Room for the whole text, when its size is known, so that keeping it costs its size and no more.
  void expect(std::size_t bytes) { text.reserve(std::min(bytes, limits.sessionBytes)); }

 private:
  bool refuse(const std::string& message);
  bool checkLine();
  // Whether the first line, its bytes taken so far and the next `size`, starts with a byte order mark.
  bool startsWithByteOrderMark(const char* bytes, std::size_t size) const;
  // Room for `more` bytes after the text, when its size was not known.
  void makeRoom(std::size_t more);
  // After a carriage return inside the first line: the next bytes, up to the line's end.
  bool readOnToTheFirstLineFeed(const char* bytes, std::size_t size);

  static constexpr std::size_t firstRoom = std::size_t(64) << 10;

  ScriptReader reader;
  InputLimits limits;
  std::string text;
  std::size_t lineStart = 0;  // where the line being read starts in `text`
  bool refused = false;
  bool returnInFirstLine = false;  // refused once the first line's end shows how lines end
  std::size_t firstLineBytes = 0;  // of that line, read on but not kept
  std::string line;                // the line handed to the reader, reused
  std::string problem;
};

// A session ready to play: its name in messages and its text, checked whole.
struct Session {
  std::string name;
  std::string script;
};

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

// What a session's line is and what it may hold, for every source: a file, a pipe, live play's plain
// lines and the line editor only hand their bytes or lines to a splitter, which gives whole lines back,
// each numbered, or refused with its error. It keeps no more than the line being read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

constexpr std::size_t maxLineBytes = std::size_t(64) << 10;  // a line, its line feed not counted

// What an editor on Windows may start a file with; no part of the first line, nor of its bound.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// A bound's size as its error says it: "64 KiB (65536 bytes)".
std::string sizeInMessage(std::size_t bytes);
// How a message names standard input as the source of lines: no file's name, said as it is. A file is
// named as every message names a name (nameInMessage); whoever opens the source names it so, once, for
// the splitter and the script reader.
inline constexpr std::string_view standardInputSource = "<stdin>";

// "SOURCE:LINE: message", as every error about a line of a session says it; `sourceName` as a message
// names the source.
std::string errorInLine(const std::string& sourceName, int line, const std::string& message);

// Who gives the lines, which says what a bad line does to the reading. A line is bad for its first
// fault: a NUL byte, a carriage return anywhere but just before its line end, more bytes than its
// bound, or, as the input's first two bytes, UTF-16's byte order mark.
enum class Reading {
  // A session read whole before it plays: its first bad line ends the reading, at the byte that makes
  // it bad. Only a carriage return in the first line is said at that line's end, or at its bound:
  // whether a line feed ends it tells a stray carriage return from lines that end in one alone.
  script,
  // Live play fed by a program or a file: a NUL byte, UTF-16's mark or a line past its bound ends the
  // reading at once, so that endless input stops, and is said over a carriage return before it. A
  // carriage return is said at its line's end, and reading goes on.
  program,
  // Live play typed by a person: each bad line is said at its end, the rest of it dropped as it comes,
  // and reading goes on.
  person,
};

// A line as the splitter gives it: good, or refused.
struct Line {
  int number = 0;     // in the input, from 1
  std::string text;   // a good line's bytes, without its line end and the byte order mark
  std::string error;  // a refused line's "SOURCE:LINE: message"; empty for a good line
};

class LineSplitter {
 public:
  // `sourceName` as a message names the source (standardInputSource).
  LineSplitter(std::string sourceName, Reading reading, std::size_t lineBytes = maxLineBytes);

  // Takes the next bytes of the input, in pieces of any size, up to the end of the next line: returns
  // how many it took, all of them unless a line ended first. Takes nothing once the reading has stopped.
  std::size_t take(const char* bytes, std::size_t size);
  // The input has ended: ends the line being read, unless nothing came after the last line feed.
  void finish();
  // A line whose end its source found, as a line editor finds it at Enter: all of it is the line, with
  // no line end and no byte order mark.
  void takeLine(const std::string& bytes);

  // Whether the last take, finish or takeLine ended a line, which line() holds until the next call.
  bool hasLine() const { return whole; }
  const Line& line() const { return current; }
  // A bad line has ended the reading.
  bool stopped() const { return stop; }
  // The line that the next byte goes to.
  int lineNumber() const { return whole ? current.number + 1 : current.number; }
  // Whether a line of `bytes` is longer than a line may be: a line editor takes no key past that.
  bool passesBound(std::size_t bytes) const { return bytes > lineBytes; }

 private:
  enum class Fault { none, nul, carriageReturn, pastBound, utf16 };

  void startLineIfEnded();
  // Takes bytes up to a line feed, which they do not hold; returns how many, fewer when one is refused.
  std::size_t takeBytes(const char* bytes, std::size_t size, bool streamed);
  void takeByte(char byte, bool streamed);
  // Whether the next byte may be part of the byte order mark that starts the input.
  bool atMarkPlace(bool streamed) const;
  // Whether the input started with a byte order mark, which is no part of the first line.
  bool startedWithByteOrderMark() const { return markBytes == byteOrderMark.size(); }
  // A carriage return is the line's last byte kept: a line end, if a line feed or the input's end
  // comes next.
  bool returnWaits() const;
  // The bytes the line being read may hold: its bound, and the byte order mark before the first line.
  std::size_t bytesAllowed() const;
  bool pastBound() const { return bytesRead > bytesAllowed(); }
  void noteFault(Fault fault);
  bool endsReading(Fault fault) const;
  void endLine();
  void refuseLine();
  // What a refused line with a carriage return says, once that line has ended.
  std::string carriageReturnMessage() const;

  const std::string sourceName;
  const Reading reading;
  const std::size_t lineBytes;
  Line current;
  bool whole = false;  // `current` has ended
  bool stop = false;
  bool inputEnded = false;  // finish() was called
  // The line being read: its bytes so far, its line feed aside, counted when they are no longer kept,
  // and its first fault.
  std::size_t bytesRead = 0;
  Fault fault = Fault::none;
  std::size_t markBytes = 0;  // of the byte order mark that starts the input, as far as it has come
};

}  // namespace sim

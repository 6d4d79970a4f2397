#include "input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "demo.h"
#include "files.h"
#include "text.h"

namespace sim {

namespace {

constexpr std::size_t kibibyte = std::size_t(1) << 10;
constexpr std::size_t mebibyte = std::size_t(1) << 20;
constexpr std::size_t readPiece = std::size_t(64) << 10;

std::string sizeText(std::size_t bytes) {
  const std::string exact = std::to_string(bytes) + " bytes";
  if (bytes >= mebibyte && bytes % mebibyte == 0)
    return std::to_string(bytes / mebibyte) + " MiB (" + exact + ")";
  if (bytes >= kibibyte && bytes % kibibyte == 0)
    return std::to_string(bytes / kibibyte) + " KiB (" + exact + ")";
  return exact;
}

// The size of a regular file, to make room for it at once; 0 for a pipe, a device or when unknown.
std::size_t regularFileSize(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return std::size_t(std::min<std::uintmax_t>(std::uintmax_t(status.st_size), maxSessionBytes));
}

// Where `byte` first stands among the `size` bytes, or `size` when it is not there.
std::size_t offsetOf(const char* bytes, std::size_t size, char byte) {
  const void* const found = std::memchr(bytes, byte, size);
  return found != nullptr ? std::size_t(static_cast<const char*>(found) - bytes) : size;
}

// A file's name as an error names it: shown, uncut, and quoted only when it is empty, so that it can
// be seen.
std::string nameInMessage(const std::string& name) { return name.empty() ? "\"\"" : shownInMessage(name); }

// Reads `file` into `input` until it ends or the session is refused; false with the reason in `error`.
bool readFile(std::FILE* file, const std::string& shownName, SessionInput& input, std::string& error) {
  input.expect(regularFileSize(file));
  char piece[readPiece];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
    if (!input.take(piece, got)) {
      error = input.error();
      return false;
    }
    // A short piece is the end or an error: at a terminal, one Ctrl-D must end the session.
    if (got < sizeof piece) break;
  }
  if (std::ferror(file)) {
    error = "corvane-sim: cannot read " + nameInMessage(shownName) + ": " + std::strerror(errno);
    return false;
  }
  if (!input.finish()) {
    error = input.error();
    return false;
  }
  return true;
}

// The session's script is what `input` took, once it is `read`.
SessionRead kept(bool read, SessionInput& input, Session& session) {
  if (!read) return SessionRead::refused;
  session.script = input.releaseScript();
  return SessionRead::read;
}

}  // namespace

std::string lineTooLong(std::size_t lineBytes) {
  return "the line is longer than " + sizeText(lineBytes) + ", the most a line may hold";
}

SessionInput::SessionInput(std::string sourceName, InputLimits limits)
    : reader(std::move(sourceName)), limits(limits) {}

bool SessionInput::refuse(const std::string& message) {
  refused = true;
  problem = reader.errorInNextLine(message);
  return false;
}

// Cut as forEachScriptLine cuts, so that the lines checked here are the lines played.
bool SessionInput::checkLine() {
  line.assign(text, lineStart, std::string::npos);
  trimScriptLine(line, reader.atFirstLine());
  std::optional<Action> action;
  if (!reader.readLine(line, action, problem)) {
    refused = true;
    return false;
  }
  return true;
}

bool SessionInput::startsWithByteOrderMark(const char* bytes, std::size_t size) const {
  if (lineStart != 0 || text.size() + size < byteOrderMark.size()) return false;
  for (std::size_t at = 0; at < byteOrderMark.size(); ++at)
    if ((at < text.size() ? text[at] : bytes[at - text.size()]) != byteOrderMark[at]) return false;
  return true;
}

void SessionInput::makeRoom(std::size_t more) {
  const std::size_t needed = text.size() + more;
  if (needed <= text.capacity()) return;
  // Each growth copies the text, so that for a moment the old text and its copy are both held. Past
  // 5/8 of the bound the text grows to the bound at once: the two then fill at most 1.25 times the
  // bound, and the new room past the copy is only filled as the text grows into it.
  const std::size_t lastGrowth = limits.sessionBytes / 8 * 5;
  std::size_t room = std::max({needed, text.capacity() * 2, firstRoom});
  if (room > lastGrowth) room = std::max(needed, limits.sessionBytes);
  // A string's own reserve may round a request below twice its room up to twice it, past the bound;
  // a new string takes the room asked for.
  std::string grown;
  grown.reserve(room);
  grown.append(text);
  text.swap(grown);
}

bool SessionInput::take(const char* bytes, std::size_t size) {
  if (refused) return false;
  if (returnInFirstLine) return readOnToTheFirstLineFeed(bytes, size);
  const char* const end = bytes + size;
  while (bytes < end) {
    const char* const lineFeed = static_cast<const char*>(std::memchr(bytes, '\n', std::size_t(end - bytes)));
    const std::size_t piece = std::size_t((lineFeed != nullptr ? lineFeed : end) - bytes);
    // /dev/zero is one endless line of NULs: it is refused at its first byte. A carriage return is
    // refused at the byte after it, when that is not the line feed (in the first line, at that line's
    // end). Whichever comes first is said.
    const std::size_t nulAt = offsetOf(bytes, piece, '\0');
    std::size_t afterReturn = piece;  // the first byte after a carriage return that is not the line feed
    if (piece > 0 && text.size() > lineStart && text.back() == '\r')
      afterReturn = 0;  // the carriage return is the last byte taken
    else if (piece > 1)
      afterReturn = offsetOf(bytes, piece - 1, '\r') + 1;
    if (afterReturn < piece && afterReturn <= nulAt) {
      if (!reader.atFirstLine()) return refuse(carriageReturnInLine(false));
      returnInFirstLine = true;
      firstLineBytes = text.size() - lineStart;
      return readOnToTheFirstLineFeed(bytes, std::size_t(end - bytes));
    }
    if (nulAt < piece) return refuse("the line holds a NUL byte");
    // A byte order mark before the first line is no part of it.
    std::size_t lineBytes = text.size() - lineStart + piece;
    if (lineBytes > limits.lineBytes && startsWithByteOrderMark(bytes, piece))
      lineBytes -= byteOrderMark.size();
    if (lineBytes > limits.lineBytes) return refuse(lineTooLong(limits.lineBytes));
    const std::size_t lineEnd = lineFeed != nullptr ? 1 : 0;
    if (text.size() + piece + lineEnd > limits.sessionBytes)
      return refuse("the session is longer than " + sizeText(limits.sessionBytes) +
                    ", the most a session may hold");
    makeRoom(piece + lineEnd);
    text.append(bytes, piece);
    if (lineFeed == nullptr) return true;
    if (!checkLine()) return false;
    text += '\n';
    lineStart = text.size();
    bytes = lineFeed + 1;
  }
  return true;
}

// Whether the input holds a line feed at all tells a file of carriage-return line ends from a stray
// carriage return, so the first line is read on to its end, within its bound, before it is refused.
bool SessionInput::readOnToTheFirstLineFeed(const char* bytes, std::size_t size) {
  if (std::memchr(bytes, '\n', size) != nullptr) return refuse(carriageReturnInLine(false));
  firstLineBytes += size;
  if (firstLineBytes > limits.lineBytes) return refuse(carriageReturnInLine(true));
  return true;
}

bool SessionInput::finish() {
  if (refused) return false;
  if (returnInFirstLine) return refuse(carriageReturnInLine(true));
  return checkLine();
}

SessionRead readSession(const std::optional<std::string>& path, Session& session, std::string& error) {
  if (!path) {
    session.name = "demo.session";
    SessionInput input(session.name);
    const bool read = input.take(demoSession, std::strlen(demoSession)) && input.finish();
    if (!read) error = input.error();
    return kept(read, input, session);
  }

  if (*path == "-") {
    session.name = "<stdin>";
    SessionInput input(session.name);
    return kept(readFile(stdin, "standard input", input, error), input, session);
  }

  session.name = *path;
  // A directory opens on some systems and not on others; on none does it hold a session. When this
  // cannot tell, opening the file says why.
  if (isFolder(*path)) {
    error = "corvane-sim: cannot read " + nameInMessage(*path) + ": " + std::strerror(EISDIR);
    return SessionRead::notAFile;
  }
  std::FILE* file = openToRead(*path);
  if (file == nullptr) {
    error = "corvane-sim: cannot open " + nameInMessage(*path) + ": " + std::strerror(errno);
    return SessionRead::notAFile;
  }
  SessionInput input(session.name);
  const bool read = readFile(file, *path, input, error);
  std::fclose(file);
  return kept(read, input, session);
}

}  // namespace sim

#include "input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "demo.h"
#include "platform.h"
#include "text.h"

namespace sim {

namespace {

constexpr std::size_t readPiece = std::size_t(64) << 10;

// The size of a regular file, to make room for it at once; 0 for a pipe, a device or when unknown.
std::size_t regularFileSize(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return std::size_t(std::min<std::uintmax_t>(std::uintmax_t(status.st_size), maxSessionBytes));
}

// A file's pieces as fread fills them: a short one is its end or an error, and the file is not read
// again, so that at a terminal one Ctrl-D ends the session.
ReadPiece piecesOf(std::FILE* file) {
  return [file, ended = false](char* piece, std::size_t size) mutable -> std::ptrdiff_t {
    if (ended) return std::ferror(file) ? -1 : 0;
    const std::size_t got = std::fread(piece, 1, size, file);
    ended = got < size;
    return got == 0 && std::ferror(file) ? -1 : std::ptrdiff_t(got);
  };
}

// Reads the pieces into `input` until they end or the session is refused, with room made at once for
// the `expected` bytes; false with the reason in `error`, which names what is read as `source`.
bool readInto(SessionInput& input, const ReadPiece& read, std::size_t expected, const std::string& source,
              std::string& error) {
  input.expect(expected);
  char piece[readPiece];
  std::ptrdiff_t got;
  while ((got = read(piece, sizeof piece)) > 0) {
    if (!input.take(piece, std::size_t(got))) {
      error = input.error();
      return false;
    }
  }
  if (got < 0) {
    error = "corvane-sim: cannot read " + source + ": " + std::strerror(errno);
    return false;
  }
  if (!input.finish()) {
    error = input.error();
    return false;
  }
  return true;
}

// The session is what `input` took, once it is `read`.
SessionRead kept(bool read, SessionInput& input, Session& session) {
  if (!read) return SessionRead::refused;
  session = input.release();
  return SessionRead::read;
}

}  // namespace

void Session::forEachAction(const std::function<bool(const Action&)>& play) const {
  std::string line;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    line.assign(text, at, end - at);
    const std::optional<Action> action = actionOfCheckedLine(line);
    if (action && !play(*action)) return;
    at = end + 1;
  }
}

SessionInput::SessionInput(std::string sourceName, InputLimits limits)
    : sourceName(sourceName),
      limits(limits),
      lines(sourceName, Reading::script, limits.lineBytes),
      reader(sourceName) {}

bool SessionInput::refuse(const std::string& error) {
  refused = true;
  problem = error;
  return false;
}

bool SessionInput::check(const Line& line) {
  if (!line.error.empty()) return refuse(line.error);
  std::optional<Action> action;
  std::string error;
  if (!reader.readLine(line.text, line.number, action, error)) return refuse(error);
  // A line feed between two lines and none after the last: the lines kept take no more bytes than
  // were taken, so that room for the text's size holds them.
  const std::size_t lineFeed = line.number > 1 ? 1 : 0;
  makeRoom(lineFeed + line.text.size());
  text.append(lineFeed, '\n').append(line.text);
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
  // The bytes past the session's bound are not kept, nor read: the first of them refuses the session,
  // unless a line before it is bad.
  const std::size_t fits = std::min(size, limits.sessionBytes - taken);
  taken += fits;
  for (std::size_t at = 0; at < fits;) {
    at += lines.take(bytes + at, fits - at);
    if (lines.hasLine() && !check(lines.line())) return false;
  }
  if (fits == size) return true;
  return refuse(errorInLine(
      sourceName, lines.lineNumber(),
      "the session is longer than " + sizeInMessage(limits.sessionBytes) + ", the most a session may hold"));
}

bool SessionInput::finish() {
  if (refused) return false;
  lines.finish();
  return !lines.hasLine() || check(lines.line());
}

Session SessionInput::release() {
  Session session;
  session.text = std::move(text);
  return session;
}

bool checkSession(const std::string& name, std::string_view text, Session& session, std::string& error) {
  SessionInput input(name);
  if (!input.take(text.data(), text.size()) || !input.finish()) {
    error = input.error();
    return false;
  }
  session = input.release();
  return true;
}

SessionRead readSession(const std::optional<std::string>& path, Session& session, std::string& error) {
  if (!path) {
    const bool read = checkSession("demo.session", demoSession, session, error);
    return read ? SessionRead::read : SessionRead::refused;
  }

  if (*path == "-") {
    // Read as it comes, so that at the console the console's own end of input ends it.
    SessionInput input(std::string{standardInputSource});
    const bool read = readInto(input, readStandardInput, regularFileSize(stdin), "standard input", error);
    return kept(read, input, session);
  }

  const std::string name = nameInMessage(*path);
  // A directory opens on some systems and not on others; on none does it hold a session. When this
  // cannot tell, opening the file says why.
  if (isFolder(*path)) {
    error = "corvane-sim: cannot read " + name + ": " + std::strerror(EISDIR);
    return SessionRead::notAFile;
  }
  std::FILE* file = openToRead(*path);
  if (file == nullptr) {
    error = "corvane-sim: cannot open " + name + ": " + std::strerror(errno);
    return SessionRead::notAFile;
  }
  // The Windows console, opened by its name, is read as standard input is read there.
  ReadPiece pieces = consoleReaderOf(file);
  if (!pieces) pieces = piecesOf(file);
  SessionInput input(name);
  const bool read = readInto(input, pieces, regularFileSize(file), name, error);
  std::fclose(file);
  return kept(read, input, session);
}

}  // namespace sim

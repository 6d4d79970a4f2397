// The session player's platform on POSIX systems (platform.h), whose streams carry bytes as they are
// and whose files are named by their bytes.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform.h"

// Last: terminfo's header defines each capability's name, `lines` and `columns` among them, as a macro.
#include <term.h>

namespace sim {

void prepareStandardStreams() {
  std::signal(SIGPIPE, SIG_DFL);  // whatever the parent left: a shell may have left it ignored
}

// Standard error holds no buffer here: a write of it is out at once.
void sayOnStandardError(const std::string& message) { std::fputs(message.c_str(), stderr); }

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

int terminalTypeColors() {
  const char* const type = std::getenv("TERM");
  if (type == nullptr || type[0] == '\0') return -1;
  // Asked of terminfo as libedit asks it, by the same library: with somewhere to put the error,
  // setupterm says nothing and does not end the program for a type it does not know.
  int error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != 0) return -1;  // curses.h names 0 OK
  const int colors = tigetnum("colors");  // -1 for a type without colours, -2 for no number
  del_curterm(cur_term);
  return colors < 0 ? 0 : colors;
}

int failedWriteError() { return errno != 0 ? errno : EIO; }

bool isFolder(const std::string& path) {
  std::error_code cannotTell;
  return std::filesystem::is_directory(path, cannotTell);
}

std::FILE* openToRead(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::ptrdiff_t readStandardInput(char* buffer, std::size_t size) {
  static bool ended = false;  // a terminal would wait for another end
  if (ended) return 0;
  ssize_t got;
  do got = read(STDIN_FILENO, buffer, size);
  while (got < 0 && errno == EINTR);
  ended = got == 0;
  return got;
}

ReadPiece consoleReaderOf(std::FILE*) { return {}; }

const char* howToEndAtTheTerminal() { return "Ctrl-D ends the session.\n"; }

}  // namespace sim

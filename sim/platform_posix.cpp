// The session player's platform on POSIX systems (platform.h), whose streams carry bytes as they are
// and whose files are named by their bytes.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform.h"

namespace sim {

void prepareStandardStreams() {
  std::signal(SIGPIPE, SIG_DFL);  // whatever the parent left: a shell may have left it ignored
}

// Standard error holds no buffer here: a write of it is out at once.
void sayOnStandardError(const std::string& message) { std::fputs(message.c_str(), stderr); }

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

const char* terminalType() { return std::getenv("TERM"); }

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

const char* howToEndAtTheTerminal() { return "Ctrl-D ends the session.\n"; }

}  // namespace sim

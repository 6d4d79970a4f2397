// Runs a program at a pseudo-terminal and checks every byte it writes there: what a terminal would
// take as a command must be the program's own colour, never a byte of its input.
//
//   check_at_terminal [--exit STATUS] [--boxes N] [--dim] [--shows TEXT]... -- PROGRAM [ARG...]
//
// The program's standard input, output and error are the terminal, with TERM=xterm-256color and
// NO_COLOR unset, so that it draws in colour; output processing is off, so the bytes read are exactly
// the bytes written (no line feed becomes CR LF). The checks:
//   - it ends with STATUS (0 when not given);
//   - the only escape sequences are colour and intensity, ESC [ digits and semicolons m, and at least
//     one is there when STATUS is 0, so the program did draw for a terminal;
//   - no other control character but the line feed, no DEL, nothing that is not UTF-8, no C1;
//   - N dialog boxes (any number when not given), each row as wide as its top border;
//   - with --dim, every \xNN the program shows is dim (ESC [2m before it, ESC [22m after);
//   - each TEXT stands in what the terminal shows, the escape sequences taken out.
// Native only: the Windows build has no pseudo-terminals of this kind.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned secondsAtMost = 120;
constexpr int exitCannotRun = 125;

struct Options {
  int exitStatus = 0;
  int boxes = -1;
  bool dim = false;
  std::vector<std::string> shows;
  std::vector<char*> command;
};

bool readOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string option = argv[i];
    if (option == "--dim") {
      options.dim = true;
    } else if (i + 1 < argc && option == "--exit") {
      options.exitStatus = std::atoi(argv[++i]);
    } else if (i + 1 < argc && option == "--boxes") {
      options.boxes = std::atoi(argv[++i]);
    } else if (i + 1 < argc && option == "--shows") {
      options.shows.push_back(argv[++i]);
    } else {
      return false;
    }
  }
  for (++i; i < argc; ++i) options.command.push_back(argv[i]);
  options.command.push_back(nullptr);
  return options.command.size() > 1;
}

pid_t child = -1;

void stopChild(int) {
  if (child > 0) kill(child, SIGKILL);
}

// Everything the program writes at the terminal until it closes it; false if it cannot be started.
bool runAtTerminal(const Options& options, std::string& written, int& status) {
  int terminal = -1;
  const winsize size = {24, 80, 0, 0};
  child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) return false;
  if (child == 0) {
    termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) == 0) {
      settings.c_oflag &= ~tcflag_t(OPOST);
      settings.c_lflag &= ~tcflag_t(ECHO);
      tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    }
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    execvp(options.command[0], options.command.data());
    std::fprintf(stderr, "cannot run %s: %s\n", options.command[0], std::strerror(errno));
    _exit(exitCannotRun);
  }
  // A program that never ends is stopped, and its test fails on the status.
  signal(SIGALRM, stopChild);
  alarm(secondsAtMost);
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      written.append(buffer, std::size_t(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // end of file, or EIO once the program's side of the terminal is closed
    }
  }
  close(terminal);
  int waited = 0;
  while (waitpid(child, &waited, 0) < 0 && errno == EINTR) {
  }
  alarm(0);
  status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
  return true;
}

// The length of the UTF-8 sequence at text[at], 0 when it is not one.
std::size_t utf8Length(const std::string& text, std::size_t at, unsigned& codePoint) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || at + length > text.size()) return 0;
  codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  return length;
}

// The bytes for a report: control characters, backslashes and bytes that are not UTF-8 as \xNN, so
// that a failure can be read and does not act on the terminal that shows it.
std::string forReport(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    unsigned codePoint = 0;
    const std::size_t length = utf8Length(text, at, codePoint);
    if (byte == '\n') {
      out += "\\n\n";
    } else if (length > 1 && codePoint >= 0xA0) {
      out.append(text, at, length);
      at += length;
      continue;
    } else if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += char(byte);
    }
    ++at;
  }
  return out;
}

struct Findings {
  std::vector<std::string> faults;
  std::string shown;  // what the terminal shows: the escape sequences taken out
  bool sawColour = false;
};

void checkBytes(const std::string& written, bool dim, Findings& findings) {
  const std::string dimOn = "\x1b[2m", dimOff = "\x1b[22m";
  bool dimmed = false;
  for (std::size_t at = 0; at < written.size();) {
    const unsigned char c = static_cast<unsigned char>(written[at]);
    const std::string where = " at byte " + std::to_string(at);
    if (c == 0x1B) {
      std::size_t end = at + 1;
      if (end < written.size() && written[end] == '[') {
        for (++end;
             end < written.size() && ((written[end] >= '0' && written[end] <= '9') || written[end] == ';');)
          ++end;
        if (end < written.size() && written[end] == 'm') {
          const std::string sequence = written.substr(at, end + 1 - at);
          if (sequence == dimOn) dimmed = true;
          if (sequence == dimOff || sequence == "\x1b[0m") dimmed = false;
          findings.sawColour = true;
          at = end + 1;
          continue;
        }
      }
      findings.faults.push_back("an escape sequence other than colour" + where);
      ++at;
      continue;
    }
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      findings.faults.push_back("control character " + forReport(std::string(1, char(c))) + where);
      ++at;
      continue;
    }
    unsigned codePoint = 0;
    const std::size_t length = utf8Length(written, at, codePoint);
    if (length == 0) {
      findings.faults.push_back("a byte that is not UTF-8" + where);
      ++at;
      continue;
    }
    if (codePoint >= 0x80 && codePoint < 0xA0) findings.faults.push_back("a C1 control character" + where);
    if (dim && c == '\\' && at + 3 < written.size() && written[at + 1] == 'x' && !dimmed)
      findings.faults.push_back("a \\x escape that is not dim" + where);
    findings.shown.append(written, at, length);
    at += length;
  }
}

std::size_t letters(const std::string& utf8) {
  std::size_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

bool startsWith(const std::string& text, const char* piece) { return text.rfind(piece, 0) == 0; }

bool endsWith(const std::string& text, const char* piece) {
  const std::size_t length = std::strlen(piece);
  return text.size() >= length && text.compare(text.size() - length, length, piece) == 0;
}

// Each box from its top border to its bottom one: every row as wide as the top, framed at both ends.
int checkBoxes(const std::string& shown, Findings& findings) {
  int boxes = 0;
  bool inBox = false;
  std::size_t width = 0;
  std::size_t lineNumber = 0;
  for (std::size_t at = 0; at < shown.size(); ++lineNumber) {
    std::size_t end = shown.find('\n', at);
    if (end == std::string::npos) end = shown.size();
    const std::string line = shown.substr(at, end - at);
    at = end + 1;
    const std::string where = " on line " + std::to_string(lineNumber + 1) + ": " + forReport(line);
    if (startsWith(line, "┌")) {
      if (inBox) findings.faults.push_back("a box inside a box" + where);
      if (!endsWith(line, "┐")) findings.faults.push_back("a top border that does not end in ┐" + where);
      inBox = true;
      width = letters(line);
      continue;
    }
    if (!inBox) continue;
    const bool bottom = startsWith(line, "└");
    const bool framed = bottom                  ? endsWith(line, "┘")
                        : startsWith(line, "├") ? endsWith(line, "┤")
                                                : startsWith(line, "│") && endsWith(line, "│");
    if (!framed) findings.faults.push_back("a box row that is not framed" + where);
    if (letters(line) != width)
      findings.faults.push_back("a box row " + std::to_string(letters(line)) + " letters wide, not " +
                                std::to_string(width) + where);
    if (bottom) {
      inBox = false;
      ++boxes;
    }
  }
  if (inBox) findings.faults.push_back("a box without its bottom border");
  return boxes;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!readOptions(argc, argv, options)) {
    std::fputs(
        "usage: check_at_terminal [--exit STATUS] [--boxes N] [--dim] [--shows TEXT]... -- PROGRAM "
        "[ARG...]\n",
        stderr);
    return 2;
  }
  std::string written;
  int status = 0;
  if (!runAtTerminal(options, written, status)) {
    std::fprintf(stderr, "check_at_terminal: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }

  Findings findings;
  checkBytes(written, options.dim, findings);
  if (status != options.exitStatus)
    findings.faults.push_back("exit status " + std::to_string(status) + ", wanted " +
                              std::to_string(options.exitStatus));
  if (options.exitStatus == 0 && !findings.sawColour)
    findings.faults.push_back("no colour at all: the program did not draw for a terminal");
  const int boxes = checkBoxes(findings.shown, findings);
  if (options.boxes >= 0 && boxes != options.boxes)
    findings.faults.push_back(std::to_string(boxes) + " boxes, wanted " + std::to_string(options.boxes));
  for (const std::string& text : options.shows)
    if (findings.shown.find(text) == std::string::npos)
      findings.faults.push_back("nothing shows " + forReport(text));

  if (findings.faults.empty()) return 0;
  std::fprintf(stderr, "the program wrote at the terminal (\\x5C is a backslash):\n%s\n",
               forReport(written).c_str());
  for (const std::string& fault : findings.faults) std::fprintf(stderr, "fault: %s\n", fault.c_str());
  return 1;
}

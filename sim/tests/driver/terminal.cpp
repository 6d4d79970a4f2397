#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utf8.h"

namespace terminal {

namespace {

constexpr int exitCannotRun = 127;  // as a shell says it

[[noreturn]] void cannotStart(const char* what) {
  std::fprintf(stderr, "terminal: cannot start the program: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

[[noreturn]] void run(char** argv) {
  execvp(argv[0], argv);
  std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
  _exit(exitCannotRun);
}

volatile sig_atomic_t fgAsked = 0, bgAsked = 0;

// Says the program's ID to the driver, which signals it by that ID.
void sayProgramId(int idPipe, pid_t program) {
  if (write(idPipe, &program, sizeof program) != ssize_t(sizeof program)) _exit(exitCannotRun);
  close(idPipe);
}

// Only the terminal, opened for writing, is kept of what the driver's child has open, so that the
// terminal and the pipes close as the program ends.
int keepOnlyTheTerminal() {
  const int terminal = open("/dev/tty", O_WRONLY | O_CLOEXEC);
  for (int fd = 0; fd < 1024; ++fd)
    if (fd != terminal) close(fd);
  return terminal;
}

void say(int terminal, const std::string& said) {
  if (write(terminal, said.data(), said.size()) < 0) {
    // The conversation fails on what the terminal shows.
  }
}

[[noreturn]] void endAsTheProgramEnded(int status) {
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Whether the kernel has the process running or about to run: not yet waiting again, nor stopped. A
// process that a signal has just continued is running until it waits or stops again.
bool running(pid_t process) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(process));
  std::FILE* stat = std::fopen(path, "r");
  if (stat == nullptr) return false;
  char line[512];
  const std::size_t got = std::fread(line, 1, sizeof line - 1, stat);
  std::fclose(stat);
  line[got] = '\0';
  const char* afterName = std::strrchr(line, ')');  // the name may hold anything, ")" too
  return afterName != nullptr && std::strncmp(afterName, ") R", 3) == 0;
}

// A shell's part in job control: the program runs as its job, in a process group of its own in the
// terminal's foreground, so that Ctrl-Z stops it; the system refuses to stop a group that no shell
// controls, as the driver's child alone would be. When the job stops, the shell takes the terminal
// into its own process group and says "Stopped" there, and whether the job gave the terminal back in
// line mode with echo. It goes on with the job when the driver asks: fg (SIGCONT, Terminal::fg) gives
// the job the terminal and continues it, bg (SIGUSR1, Terminal::bg) continues it where it is, in the
// background. It ends as the job ends, with its status.
[[noreturn]] void runAsAJob(char** argv, int idPipe) {
  sigset_t watched, before;
  sigemptyset(&watched);
  for (const int signal : {SIGCHLD, SIGCONT, SIGUSR1}) sigaddset(&watched, signal);
  sigprocmask(SIG_BLOCK, &watched, &before);
  const pid_t job = fork();
  if (job < 0) _exit(exitCannotRun);
  if (job == 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    setpgid(0, 0);
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC);
    std::signal(SIGTTOU, SIG_IGN);  // a group not yet in the foreground may still be put there
    tcsetpgrp(terminal, getpid());
    std::signal(SIGTTOU, SIG_DFL);
    run(argv);
  }
  setpgid(job, job);
  sayProgramId(idPipe, job);
  const int terminal = keepOnlyTheTerminal();
  std::signal(SIGTTOU, SIG_IGN);  // the shell takes the terminal from its job, as it stands behind it
  struct sigaction noted {};
  sigemptyset(&noted.sa_mask);
  noted.sa_handler = [](int) {};
  sigaction(SIGCHLD, &noted, nullptr);
  noted.sa_handler = [](int) { fgAsked = 1; };
  sigaction(SIGCONT, &noted, nullptr);
  noted.sa_handler = [](int) { bgAsked = 1; };
  sigaction(SIGUSR1, &noted, nullptr);
  sigset_t waiting = before;
  for (const int signal : {SIGCHLD, SIGCONT, SIGUSR1}) sigdelset(&waiting, signal);
  for (bool stopped = false, inForeground = true;;) {
    int status = 0;
    const pid_t got = waitpid(job, &status, WUNTRACED | WNOHANG);
    if (got == job && WIFSTOPPED(status)) {
      stopped = true;
      inForeground = false;
      tcsetpgrp(terminal, getpgrp());
      termios mode{};
      const bool lineMode =
          tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
      say(terminal, lineMode ? "\r\nStopped, the terminal in line mode with echo\r\n"
                             : "\r\nStopped, the terminal left without line mode and echo\r\n");
    } else if (got == job) {
      endAsTheProgramEnded(status);
    } else if (got < 0 && errno != EINTR) {
      _exit(exitCannotRun);
    } else if (!inForeground && fgAsked != 0) {
      fgAsked = 0;
      stopped = false;
      inForeground = true;
      tcsetpgrp(terminal, job);
      kill(-job, SIGCONT);
    } else if (stopped && bgAsked != 0) {
      bgAsked = 0;
      stopped = false;
      kill(-job, SIGCONT);
      while (running(job)) usleep(1000);
      say(terminal, "Continued in the background\r\n");
    } else {
      sigsuspend(&waiting);
    }
  }
}

volatile sig_atomic_t callerGot[NSIG] = {};

// A caller in the program's process group, as a shell script that runs it is, which a signal sent to
// the whole group would reach too: it notes the signals that end a program, waits for the program,
// says at the terminal which of them it got, and ends with the program's status.
[[noreturn]] void runUnderACaller(char** argv, int idPipe) {
  constexpr int noted[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  struct sigaction noting {};
  sigemptyset(&noting.sa_mask);
  noting.sa_handler = [](int signal) { callerGot[signal] = 1; };
  for (const int signal : noted) sigaction(signal, &noting, nullptr);
  const pid_t program = fork();
  if (program < 0) _exit(exitCannotRun);
  if (program == 0) run(argv);  // the program starts with these signals as they were: exec resets them
  sayProgramId(idPipe, program);
  const int terminal = keepOnlyTheTerminal();
  int status = 0;
  while (waitpid(program, &status, 0) < 0)
    if (errno != EINTR) _exit(exitCannotRun);
  std::string said = "\r\nThe caller got";
  bool any = false;
  for (const int signal : noted) {
    if (callerGot[signal] == 0) continue;
    said += std::string(" ") + signalName(signal);
    any = true;
  }
  say(terminal, said + (any ? "" : " no signal") + "\r\n");
  endAsTheProgramEnded(status);
}

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return int(std::max<decltype(left)>(left, 0));
}

}  // namespace

namespace {
const std::pair<const char*, int> namedSignals[] = {
    {"SIGWINCH", SIGWINCH}, {"SIGTSTP", SIGTSTP}, {"SIGCONT", SIGCONT}, {"SIGINT", SIGINT},
    {"SIGQUIT", SIGQUIT},   {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
}  // namespace

int signalNamed(const std::string& name) {
  for (const auto& [known, signal] : namedSignals)
    if (name == known) return signal;
  return 0;
}

const char* signalName(int signal) {
  for (const auto& [name, known] : namedSignals)
    if (signal == known) return name;
  return nullptr;
}

std::string forReport(const std::string& text, bool markLineFeeds) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    char32_t codePoint = 0;
    const std::size_t length = utf8::decode(text, at, codePoint);
    if (byte == '\n') {
      out += markLineFeeds ? "\\n\n" : "\n";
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

// The screen

Screen::Screen(int rows, int columns, bool lineFeedReturns)
    : rows(std::size_t(std::max(rows, 1))),
      columns(std::size_t(std::max(columns, 2))),
      lineFeedReturns(lineFeedReturns) {}

void Screen::feed(const char* bytes, std::size_t count) {
  unparsed.append(bytes, count);
  unparsed.erase(0, parse(unparsed.data(), unparsed.size()));
}

std::string Screen::takeReplies() {
  std::string taken;
  taken.swap(replies);
  return taken;
}

std::size_t Screen::parse(const char* bytes, std::size_t count) {
  std::size_t at = 0;
  while (at < count) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c == 0x1B) {
      if (at + 1 >= count) return at;
      const char kind = bytes[at + 1];
      if (kind == '[') {
        std::size_t end = at + 2;
        while (end < count && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end >= count) return at;
        command(bytes[end], std::string(bytes + at + 2, end - at - 2));
        at = end + 1;
      } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
        // A title or another string for the terminal itself, up to BEL or the string terminator.
        std::size_t end = at + 2;
        while (end < count && bytes[end] != '\a' && bytes[end] != '\x1B') ++end;
        if (end >= count || (bytes[end] == '\x1B' && end + 1 >= count)) return at;
        at = end + (bytes[end] == '\a' ? 1 : 2);
      } else if (std::strchr("()*+#", kind) != nullptr) {
        if (at + 2 >= count) return at;  // a character set's designation: one more byte
        at += 3;
      } else {
        if (kind == '7') saved = {row, column};
        if (kind == '8') goTo(saved.line, saved.column);
        at += 2;
      }
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      control(char(c));
      ++at;
      continue;
    }
    const std::size_t length = utf8::sequenceLength(c);
    if (length > 1 && at + length > count) {
      bool cut = true;  // only continuation bytes so far: the rest of the letter comes with the next read
      for (std::size_t i = at + 1; i < count; ++i)
        cut = cut && utf8::isContinuation(static_cast<unsigned char>(bytes[i]));
      if (cut) return at;
    }
    char32_t codePoint = 0;
    const std::size_t letter = length == 0 ? 0 : utf8::decode(std::string_view(bytes, count), at, codePoint);
    put(std::string(bytes + at, letter == 0 ? 1 : letter));
    at += letter == 0 ? 1 : letter;
  }
  return at;
}

Screen::Line& Screen::current() {
  while (lines.size() <= row) lines.emplace_back();
  return lines[row];
}

std::size_t Screen::screenTop() const { return lines.size() > rows ? lines.size() - rows : 0; }

void Screen::goTo(std::size_t toRow, std::size_t toColumn) {
  row = toRow;
  column = std::min(toColumn, columns - 1);
  current();
}

void Screen::put(std::string letter) {
  if (column >= columns) {  // the letter past the right margin wraps, as the terminal's margin does
    current().wrapped = true;
    ++row;
    column = 0;
  }
  Line& line = current();
  if (line.letters.size() < column) line.letters.resize(column, " ");
  if (line.letters.size() == column) {
    line.letters.push_back(std::move(letter));
  } else {
    line.letters[column] = std::move(letter);
  }
  ++column;
}

void Screen::control(char c) {
  if (c == '\r') {
    column = 0;
  } else if (c == '\n') {
    ++row;
    column = lineFeedReturns ? 0 : std::min(column, columns - 1);
    current();
  } else if (c == '\b') {
    column = std::min(column, columns - 1);
    if (column > 0) --column;
  } else if (c == '\t') {
    column = std::min(columns - 1, (column / 8 + 1) * 8);
  } else if (c == '\a') {
    ++bellsRung;
  }
  // NUL padding and the rest move nothing.
}

void Screen::command(char final, const std::string& parameters) {
  // Modes (ESC [ ? 25 l and the like) show nothing.
  if (!parameters.empty() &&
      !(std::isdigit(static_cast<unsigned char>(parameters[0])) || parameters[0] == ';'))
    return;
  std::vector<std::size_t> numbers{0};
  for (const char p : parameters) {
    if (p == ';') {
      numbers.push_back(0);
    } else if (std::isdigit(static_cast<unsigned char>(p))) {
      numbers.back() = std::min<std::size_t>(numbers.back() * 10 + std::size_t(p - '0'), 100000);
    }
  }
  const std::size_t n = std::max<std::size_t>(numbers[0], 1);
  const std::size_t second = numbers.size() > 1 ? std::max<std::size_t>(numbers[1], 1) : 1;
  const std::size_t top = screenTop();
  Line& line = current();
  column = std::min(column, columns - 1);
  switch (final) {
    case 'A':
      row = std::max(top, row >= n ? row - n : 0);
      break;
    case 'B':
      goTo(std::min(row + n, top + rows - 1), column);
      break;
    case 'C':
      column = std::min(columns - 1, column + n);
      break;
    case 'D':
      column = column >= n ? column - n : 0;
      break;
    case 'G':
      column = std::min(n, columns) - 1;
      break;
    case 'd':
      goTo(top + std::min(n, rows) - 1, column);
      break;
    case 'H':
    case 'f':
      goTo(top + std::min(n, rows) - 1, second - 1);
      break;
    case 'K':
      if (numbers[0] == 1) {
        for (std::size_t i = 0; i <= column && i < line.letters.size(); ++i) line.letters[i] = " ";
      } else {
        line.letters.resize(numbers[0] == 2 ? 0 : std::min(column, line.letters.size()));
        line.wrapped = false;
      }
      break;
    case 'J':
      if (numbers[0] == 0) {
        line.letters.resize(std::min(column, line.letters.size()));
        line.wrapped = false;
        lines.resize(row + 1);
      } else if (numbers[0] >= 2) {
        for (std::size_t i = top; i < lines.size(); ++i) lines[i] = Line{};
      }
      break;
    case 'X':
      for (std::size_t i = column; i < column + n && i < line.letters.size(); ++i) line.letters[i] = " ";
      break;
    case 'P':
      if (column < line.letters.size())
        line.letters.erase(line.letters.begin() + std::ptrdiff_t(column),
                           line.letters.begin() + std::ptrdiff_t(std::min(column + n, line.letters.size())));
      break;
    case '@':
      if (column < line.letters.size()) {
        line.letters.insert(line.letters.begin() + std::ptrdiff_t(column), n, " ");
        if (line.letters.size() > columns) line.letters.resize(columns);
      }
      break;
    case 'n':
      if (numbers[0] == 6)  // where is the cursor: the program waits for the answer
        replies += "\x1B[" + std::to_string(row - top + 1) + ";" + std::to_string(column + 1) + "R";
      break;
    default:  // colours, scrolling regions and the rest change nothing that a test reads
      break;
  }
}

std::string Screen::text(Place from, Place upTo) const {
  std::string out;
  for (std::size_t i = from.line; i <= upTo.line && i < lines.size(); ++i) {
    const std::vector<std::string>& letters = lines[i].letters;
    const std::size_t end = i == upTo.line ? std::min(upTo.column, letters.size()) : letters.size();
    for (std::size_t j = i == from.line ? std::min(from.column, letters.size()) : 0; j < end; ++j)
      out += letters[j];
    if (i < upTo.line && i + 1 < lines.size() && !lines[i].wrapped) out += '\n';
  }
  return out;
}

Place Screen::placeAfter(Place from, std::size_t bytes) const {
  for (std::size_t i = from.line; i < lines.size(); ++i) {
    const std::vector<std::string>& letters = lines[i].letters;
    for (std::size_t j = i == from.line ? std::min(from.column, letters.size()) : 0; j < letters.size();
         ++j) {
      if (bytes == 0) return {i, j};
      bytes -= std::min(bytes, letters[j].size());
    }
    if (bytes == 0) return {i, letters.size()};
    if (i + 1 < lines.size() && !lines[i].wrapped) --bytes;
  }
  return {lines.size() - 1, lines.back().letters.size()};
}

void Screen::resize(int newColumns) {
  columns = std::size_t(std::max(newColumns, 2));
  column = std::min(column, columns - 1);
}

// The terminal

bool Terminal::resize(unsigned short columns) {
  winsize size{};
  if (!atTerminal || ioctl(shown, TIOCGWINSZ, &size) != 0) return false;
  size.ws_col = columns;
  if (ioctl(shown, TIOCSWINSZ, &size) != 0) return false;
  if (model) model->resize(columns);
  return true;
}

bool Terminal::fg() {
  if (!asAJob || child <= 0) return false;
  return kill(child, SIGCONT) == 0;
}

bool Terminal::bg() {
  if (!asAJob || child <= 0) return false;
  return kill(child, SIGUSR1) == 0;
}

bool Terminal::signal(int signal) {
  const pid_t id = programId();
  return id > 0 && kill(id, signal) == 0;
}

pid_t Terminal::programId() {
  if (programIdPipe >= 0) {
    pid_t said = -1;
    if (read(programIdPipe, &said, sizeof said) == ssize_t(sizeof said)) program = said;
    close(programIdPipe);
    programIdPipe = -1;
  }
  return program;
}

Terminal::Terminal(const Launch& launch)
    : atTerminal(launch.atTerminal),
      awaitEditor(launch.atTerminal && launch.lineEditor),
      asAJob(launch.atTerminal && launch.asAJob) {
  int records[2] = {-1, -1}, input[2] = {-1, -1}, output[2] = {-1, -1}, programIds[2] = {-1, -1};
  const bool startedBetween = asAJob || launch.underACaller;  // the program is not the child itself
  if (launch.stdoutToPipe && pipe(records) != 0) cannotStart("pipe");
  if (startedBetween && pipe2(programIds, O_CLOEXEC) != 0) cannotStart("pipe");
  if (!atTerminal && (pipe(input) != 0 || pipe(output) != 0)) cannotStart("pipe");
  const int ourInput = launch.keepInputAndError ? dup(STDIN_FILENO) : -1;
  const int ourError = launch.keepInputAndError ? dup(STDERR_FILENO) : -1;
  if (atTerminal) {
    winsize size{};
    size.ws_row = launch.rows;
    size.ws_col = launch.columns;
    child = forkpty(&shown, nullptr, nullptr, &size);
  } else {
    child = fork();
  }
  if (child < 0) cannotStart(atTerminal ? "forkpty" : "fork");
  if (child == 0) {
    termios settings;
    if (atTerminal && tcgetattr(STDIN_FILENO, &settings) == 0) {
      if (launch.settings == Launch::Settings::raw) {
        cfmakeraw(&settings);
      } else if (launch.settings == Launch::Settings::noEchoNoProcessing) {
        settings.c_oflag &= ~tcflag_t(OPOST);
        settings.c_lflag &= ~tcflag_t(ECHO);
      }
      if (launch.windowsConsole) {
        settings.c_cc[VSUSP] = _POSIX_VDISABLE;
        settings.c_cc[VQUIT] = _POSIX_VDISABLE;
      }
      tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    }
    if (!atTerminal) {
      dup2(input[0], STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      dup2(output[1], STDERR_FILENO);
      for (const int end : {input[0], input[1], output[0], output[1]}) close(end);
    }
    if (launch.keepInputAndError) {
      dup2(ourInput, STDIN_FILENO);
      dup2(ourError, STDERR_FILENO);
      close(ourInput);
      close(ourError);
    }
    if (launch.stderrFile >= 0) dup2(launch.stderrFile, STDERR_FILENO);
    if (launch.stdoutToPipe) {
      dup2(records[1], STDOUT_FILENO);
      close(records[0]);
      close(records[1]);
    }
    for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : launch.unset) unsetenv(name.c_str());
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : launch.blocked) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    std::vector<char*> argv;
    for (const std::string& word : launch.command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    if (asAJob) runAsAJob(argv.data(), programIds[1]);
    if (launch.underACaller) runUnderACaller(argv.data(), programIds[1]);
    run(argv.data());
  }
  if (startedBetween) {
    close(programIds[1]);
    programIdPipe = programIds[0];
  } else {
    program = child;
  }
  if (launch.keepInputAndError) {
    close(ourInput);
    close(ourError);
  }
  if (launch.stdoutToPipe) {
    close(records[1]);
    stdoutPipe = records[0];
  }
  if (atTerminal) {
    keys = shown;
  } else {
    close(input[0]);
    close(output[1]);
    keys = input[1];
    shown = output[0];
  }
  // Typing never blocks: a program that echoes a long paste must be read while it is typed.
  fcntl(keys, F_SETFL, fcntl(keys, F_GETFL) | O_NONBLOCK);
  if (launch.modelScreen) model.emplace(launch.rows, launch.columns, !atTerminal);
}

Terminal::~Terminal() {
  for (const int fd : {shown, stdoutPipe, programIdPipe, keys == shown ? -1 : keys})
    if (fd >= 0) close(fd);
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

bool Terminal::pump(std::optional<Clock::time_point> deadline) {
  std::vector<pollfd> watched;
  if (shown >= 0) watched.push_back({shown, POLLIN, 0});
  if (stdoutPipe >= 0) watched.push_back({stdoutPipe, POLLIN, 0});
  if (watched.empty()) return false;
  const int ready = poll(watched.data(), watched.size(), deadline ? msUntil(*deadline) : -1);
  if (ready < 0 && errno != EINTR) {
    std::perror("terminal: poll");
    std::exit(2);
  }
  for (const pollfd& one : watched) {
    if (ready <= 0 || one.revents == 0) continue;
    char buffer[65536];
    const ssize_t got = read(one.fd, buffer, sizeof buffer);
    const bool isShown = one.fd == shown;
    if (got > 0) {
      if (!isShown) {
        stdoutBytes.append(buffer, std::size_t(got));
        continue;
      }
      written.append(buffer, std::size_t(got));
      if (model) {
        model->feed(buffer, std::size_t(got));
        const std::string replies = model->takeReplies();
        if (!replies.empty() && keys >= 0 && write(keys, replies.data(), replies.size()) < 0) {
          // A program gone before the answer fails on what it showed, not here.
        }
      }
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      // A terminal says EIO once the program and all it started have closed it; its master side still
      // tells the mode they left it in.
      termios mode{};
      if (isShown && atTerminal && tcgetattr(one.fd, &mode) == 0)
        lineModeAtEnd = (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
      if (one.fd == keys) keys = -1;
      close(one.fd);
      (isShown ? shown : stdoutPipe) = -1;
    }
  }
  return open();
}

// The line editor draws its prompt first and only then takes the terminal out of line mode. Keys that
// come between go through the terminal's line discipline, which turns a Ctrl-D into a NUL byte for
// the editor reading after it, so typing waits for the editor, as a person's fingers do.
bool Terminal::awaitKeyByKeyReading(Clock::time_point deadline) {
  termios mode{};
  // The terminal's master side reports the mode its program has set on the other side.
  while (keys >= 0 && tcgetattr(keys, &mode) == 0 && (mode.c_lflag & ICANON) != 0) {
    if (Clock::now() >= deadline) return false;
    pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
  }
  return true;
}

bool Terminal::type(const std::string& typed, Clock::time_point deadline, std::string& why) {
  if (awaitEditor && !awaitKeyByKeyReading(deadline)) {
    why = "the program never read the terminal key by key, as its line editor does";
    return false;
  }
  for (std::size_t sent = 0; sent < typed.size();) {
    if (keys < 0) {
      why = "the program is gone";
      return false;
    }
    const ssize_t put = write(keys, typed.data() + sent, typed.size() - sent);
    if (put > 0) {
      sent += std::size_t(put);
    } else if (put < 0 && errno == EAGAIN) {
      if (Clock::now() >= deadline) {
        why = "the program stopped reading after " + std::to_string(sent) + " bytes";
        return false;
      }
      pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
    } else if (put < 0 && errno != EINTR) {
      why = std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool Terminal::closeInput() {
  if (atTerminal || keys < 0) return false;
  close(keys);
  keys = -1;
  return true;
}

std::optional<int> Terminal::finish(std::optional<Clock::time_point> deadline) {
  while (open() && (!deadline || Clock::now() < *deadline)) pump(deadline);
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(child, &status, deadline ? WNOHANG : 0);
    if (got == child) break;
    if (got < 0 && errno != EINTR) return std::nullopt;
    if (deadline && Clock::now() >= *deadline) return std::nullopt;  // the destructor kills it
    if (deadline) usleep(10000);
  }
  child = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace terminal

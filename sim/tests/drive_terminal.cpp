// Drives a program at a pseudo-terminal through a conversation, the way a person types at it: each
// line is sent only once what the conversation expects has appeared on the terminal. Or through pipes,
// the way another program drives it.
//   drive_terminal PROGRAM CONVERSATION
// A conversation is a file of steps, one a line; `#` starts a comment line. First its settings:
//   args WORD...     the program's arguments
//   stdout FILE      the program's standard output goes to a pipe instead of the terminal, and must
//                    equal FILE, relative to the conversation, when it ends
//   terminal none    no terminal: standard input is a pipe, and standard output and error go to one
//                    pipe, which stands for the terminal below
//   stderr FILE      the program's standard error goes to a file instead of the terminal, and must
//                    equal FILE, relative to the conversation, when it ends
//   stderr terminal FILE   the same, to another terminal
//   editor none      the program reads lines as the terminal gives them, without a line editor
// Then:
//   expect TEXT      waits until TEXT appears after what the last expect matched
//   refuse TEXT      TEXT is nowhere in what has appeared so far
//   send TEXT        types TEXT and Enter (a line feed into a pipe)
//   keys TEXT        types TEXT alone
//   close            closes standard input (without a terminal)
//   resize COLUMNS   makes the terminal COLUMNS wide, as a person resizing its window does
//   exit STATUS      waits for the program to end and checks its exit status (the last step)
// At a terminal, send and keys first wait until the program's line editor reads it key by key, unless
// the program has none.
// TEXT may hold \t, \r, \\ and \xNN. The terminal's output is matched with its escape sequences and
// carriage returns taken out, so that what the line editor draws does not get in the way of the text.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int stepTimeoutMs = 30000;  // generous: the sanitizer builds start slowly on a busy machine

struct Step {
  std::string verb;
  std::string text;
  int line;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "drive_terminal: %s\n", message.c_str());
  std::exit(1);
}

std::string unescaped(const std::string& text, int line) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      out += text[at];
      continue;
    }
    const char kind = at + 1 < text.size() ? text[++at] : '\0';
    if (kind == 't') {
      out += '\t';
    } else if (kind == 'r') {
      out += '\r';
    } else if (kind == '\\') {
      out += '\\';
    } else if (kind == 'x' && at + 2 < text.size()) {
      out += char(std::stoi(text.substr(at + 1, 2), nullptr, 16));
      at += 2;
    } else {
      fail("line " + std::to_string(line) + ": unknown escape in \"" + text + "\"");
    }
  }
  return out;
}

bool isSetting(const std::string& verb) {
  return verb == "args" || verb == "stdout" || verb == "stderr" || verb == "terminal" || verb == "editor";
}

std::vector<Step> readConversation(const std::string& path) {
  std::ifstream file(path);
  if (!file) fail("cannot read " + path);
  std::vector<Step> steps;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    Step step{line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1), number};
    if (!isSetting(step.verb)) step.text = unescaped(step.text, number);
    steps.push_back(step);
  }
  if (steps.empty() || steps.back().verb != "exit") fail(path + ": a conversation ends with an exit step");
  return steps;
}

// What a person would read: escape sequences (CSI and two-byte ones), carriage returns, the bell and
// the NUL bytes that pad some terminals' cursor moves taken out.
std::string readable(const std::string& raw) {
  std::string out;
  for (std::size_t at = 0; at < raw.size(); ++at) {
    const char c = raw[at];
    if (c == '\x1B') {
      if (at + 1 < raw.size() && raw[at + 1] == '[') {
        at += 2;
        while (at < raw.size() && !(raw[at] >= 0x40 && raw[at] <= 0x7E)) ++at;
      } else {
        ++at;
      }
      continue;
    }
    if (c == '\r' || c == '\a' || c == '\0') continue;
    out += c;
  }
  return out;
}

// Control bytes as \xNN, so that a failure report shows what the terminal got.
std::string shown(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if ((unsigned char)c < 0x20 && c != '\n') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned((unsigned char)c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

class Session {
 public:
  Session(const std::string& program, const std::vector<std::string>& arguments, bool pipeStdout,
          bool withTerminal, int stderrFile)
      : withTerminal(withTerminal) {
    int records[2] = {-1, -1}, input[2] = {-1, -1}, output[2] = {-1, -1};
    if (pipeStdout && pipe(records) != 0) fail(std::string("pipe: ") + std::strerror(errno));
    if (!withTerminal && (pipe(input) != 0 || pipe(output) != 0))
      fail(std::string("pipe: ") + std::strerror(errno));
    if (withTerminal) {
      struct winsize size = {};
      size.ws_row = 24;
      size.ws_col = 100;
      child = forkpty(&terminal, nullptr, nullptr, &size);
    } else {
      child = fork();
    }
    if (child < 0) fail(std::string("cannot start the program: ") + std::strerror(errno));
    if (child == 0) {
      if (!withTerminal) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        for (const int end : {input[0], input[1], output[0], output[1]}) close(end);
      }
      if (stderrFile >= 0) dup2(stderrFile, STDERR_FILENO);
      if (pipeStdout) {
        dup2(records[1], STDOUT_FILENO);
        close(records[0]);
        close(records[1]);
      }
      // A known terminal, no editor settings of the user's, and a locale that is not UTF-8: the
      // program must still edit UTF-8.
      setenv("TERM", "vt100", 1);
      setenv("EDITRC", "/dev/null", 1);
      setenv("LC_ALL", "C", 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
      _exit(127);
    }
    if (pipeStdout) {
      close(records[1]);
      stdoutPipe = records[0];
    }
    if (withTerminal) {
      keys = terminal;
    } else {
      close(input[0]);
      close(output[1]);
      keys = input[1];
      terminal = output[0];
    }
  }

  // Reads what is there, waiting at most `timeoutMs`; false once both ends are closed.
  bool pump(int timeoutMs) {
    std::vector<pollfd> watched;
    if (terminal >= 0) watched.push_back({terminal, POLLIN, 0});
    if (stdoutPipe >= 0) watched.push_back({stdoutPipe, POLLIN, 0});
    if (watched.empty()) return false;
    const int ready = poll(watched.data(), watched.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) fail(std::string("poll: ") + std::strerror(errno));
    for (const pollfd& one : watched) {
      if (one.revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(one.fd, buffer, sizeof buffer);
      const bool isTerminal = one.fd == terminal;
      if (got > 0) {
        (isTerminal ? screen : records).append(buffer, std::size_t(got));
      } else if (got == 0 || errno != EINTR) {
        // The terminal says EIO once the program and all it started have closed it.
        if (one.fd == keys) keys = -1;
        close(one.fd);
        (isTerminal ? terminal : stdoutPipe) = -1;
      }
    }
    return true;
  }

  // A long line is typed while what the program shows is read, or both would wait for the other.
  void type(const std::string& typed) {
    if (withTerminal && withEditor) awaitKeyByKeyReading();
    if (keys >= 0) fcntl(keys, F_SETFL, fcntl(keys, F_GETFL) | O_NONBLOCK);
    for (std::size_t sent = 0; sent < typed.size();) {
      const ssize_t put = keys < 0 ? -1 : write(keys, typed.data() + sent, typed.size() - sent);
      if (put > 0) {
        sent += std::size_t(put);
      } else if (put < 0 && errno == EAGAIN) {
        pump(10);
      } else if (put < 0 && errno != EINTR) {
        fail(std::string("cannot type at the program: ") + std::strerror(errno));
      }
    }
  }

  bool withEditor = true;

  // The line editor draws its prompt first and only then takes the terminal out of line mode. Keys
  // that come between go through the terminal's line discipline, which turns a Ctrl-D into a NUL byte
  // for the editor reading after it, so typing waits for the editor, as a person's fingers do.
  void awaitKeyByKeyReading() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepTimeoutMs);
    termios mode{};
    // The terminal's master side reports the mode its program has set on the other side.
    while (tcgetattr(keys, &mode) == 0 && (mode.c_lflag & ICANON) != 0) {
      if (std::chrono::steady_clock::now() >= deadline)
        fail("the program never read the terminal key by key, as its line editor does");
      pump(10);
    }
  }

  std::string enter() const { return withTerminal ? "\r" : "\n"; }

  // The program is told by SIGWINCH, as from a terminal window.
  bool resize(int columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = (unsigned short)columns;
    return withTerminal && ioctl(terminal, TIOCSWINSZ, &size) == 0;
  }

  bool closeInput() {
    if (withTerminal || keys < 0) return false;
    close(keys);
    keys = -1;
    return true;
  }

  // Waits for `text` after the last match; false on timeout or when the program has closed the
  // terminal without it.
  bool expect(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepTimeoutMs);
    for (;;) {
      const std::string seen = readable(screen);
      const std::size_t found = seen.find(text, matched);
      if (found != std::string::npos) {
        matched = found + text.size();
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || terminal < 0) return false;
      pump(int(left.count()));
    }
  }

  bool hasShown(const std::string& text) const {
    return readable(screen).substr(0, matched).find(text) != std::string::npos;
  }

  // Reads to the end of both outputs and waits for the program; its exit status, or -1 when it did not
  // exit by itself in time.
  int finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepTimeoutMs);
    auto msLeft = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                   std::chrono::steady_clock::now())
          .count();
    };
    while ((terminal >= 0 || stdoutPipe >= 0) && msLeft() > 0) pump(int(msLeft()));
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
      if (msLeft() <= 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
      }
      usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& screenText() const { return screen; }
  const std::string& stdoutText() const { return records; }

 private:
  bool withTerminal;
  pid_t child = -1;
  int terminal = -1;  // what the program shows: the terminal, or the pipe that stands for it
  int keys = -1;      // where typing goes
  int stdoutPipe = -1;
  std::string screen;   // all the terminal got
  std::string records;  // standard output, when it goes to a pipe
  std::size_t matched = 0;
};

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: drive_terminal PROGRAM CONVERSATION");
  std::signal(SIGPIPE, SIG_IGN);  // a program that is gone fails the step that types at it
  const std::string conversationPath = argv[2];
  const std::string folder = conversationPath.substr(0, conversationPath.find_last_of('/') + 1);
  const std::vector<Step> steps = readConversation(conversationPath);

  std::vector<std::string> arguments;
  std::string expectedStdout, expectedStderr;
  bool pipeStdout = false;
  int stderrFile = -1;           // where standard error goes, when not to the terminal
  int stderrOtherTerminal = -1;  // the master side of that other terminal
  bool withTerminal = true;
  bool withEditor = true;
  std::size_t first = 0;
  for (; first < steps.size() && isSetting(steps[first].verb); ++first) {
    if (steps[first].verb == "stderr" && steps[first].text.rfind("terminal ", 0) == 0) {
      expectedStderr = readFile(folder + steps[first].text.substr(std::strlen("terminal ")));
      termios raw{};
      cfmakeraw(&raw);  // the bytes as written
      if (openpty(&stderrOtherTerminal, &stderrFile, nullptr, &raw, nullptr) != 0)
        fail(std::string("openpty: ") + std::strerror(errno));
      fcntl(stderrOtherTerminal, F_SETFD, FD_CLOEXEC);
    } else if (steps[first].verb == "stderr") {
      expectedStderr = readFile(folder + steps[first].text);
      char name[] = "/tmp/drive_terminal.XXXXXX";
      stderrFile = mkstemp(name);
      if (stderrFile < 0) fail(std::string("mkstemp: ") + std::strerror(errno));
      unlink(name);
    } else if (steps[first].verb == "editor") {
      if (steps[first].text != "none") fail(conversationPath + ": the one setting of editor is none");
      withEditor = false;
    } else if (steps[first].verb == "terminal") {
      if (steps[first].text != "none") fail(conversationPath + ": the one setting of terminal is none");
      withTerminal = false;
    } else if (steps[first].verb == "args") {
      std::istringstream words(steps[first].text);
      for (std::string word; words >> word;) arguments.push_back(word);
    } else {
      pipeStdout = true;
      expectedStdout = readFile(folder + steps[first].text);
    }
  }

  Session session(argv[1], arguments, pipeStdout, withTerminal, stderrFile);
  if (stderrOtherTerminal >= 0) close(stderrFile);  // the program's alone: the terminal ends with it
  session.withEditor = withEditor;
  auto failAt = [&](const Step& step, const std::string& what) {
    fail(conversationPath + ":" + std::to_string(step.line) + ": " + what + "\nthe terminal shows:\n" +
         shown(readable(session.screenText())));
  };
  for (std::size_t at = first; at < steps.size(); ++at) {
    const Step& step = steps[at];
    if (step.verb == "expect") {
      if (!session.expect(step.text)) failAt(step, "\"" + shown(step.text) + "\" did not appear");
    } else if (step.verb == "refuse") {
      if (session.hasShown(step.text)) failAt(step, "\"" + shown(step.text) + "\" appeared");
    } else if (step.verb == "send") {
      session.type(step.text + session.enter());
    } else if (step.verb == "keys") {
      session.type(step.text);
    } else if (step.verb == "resize") {
      if (!session.resize(std::atoi(step.text.c_str()))) failAt(step, "cannot resize the terminal");
    } else if (step.verb == "close") {
      if (!session.closeInput()) failAt(step, "close is for a program without a terminal, once");
    } else if (step.verb == "exit") {
      const int status = session.finish();
      if (status != std::atoi(step.text.c_str()))
        failAt(step, "the program ended with status " + std::to_string(status) + ", not " + step.text);
    } else {
      failAt(step, "unknown step \"" + step.verb + "\"");
    }
  }
  if (stderrFile >= 0 || stderrOtherTerminal >= 0) {
    std::string written;
    char piece[4096];
    ssize_t got;
    while ((got = stderrOtherTerminal >= 0
                      ? read(stderrOtherTerminal, piece, sizeof piece)
                      : pread(stderrFile, piece, sizeof piece, off_t(written.size()))) > 0)
      written.append(piece, std::size_t(got));
    if (written != expectedStderr)
      fail(conversationPath + ": standard error is:\n" + shown(written) + "\nwanted:\n" +
           shown(expectedStderr));
  }
  if (pipeStdout && session.stdoutText() != expectedStdout)
    fail(conversationPath + ": standard output is:\n" + shown(session.stdoutText()) + "\nwanted:\n" +
         shown(expectedStdout));
  std::printf("%s: %zu steps as expected\n", conversationPath.c_str(), steps.size());
  return 0;
}

// Runs a program at a pseudo-terminal (terminal.h), for one of three uses:
//
//   terminal_driver copy PROGRAM [ARG...]
//     Standard output at a raw terminal, copied to our own standard output byte for byte (a raw
//     terminal adds no carriage returns); standard input and error stay ours. Exits with the
//     program's status, or 128 + the signal that ended it.
//
//   terminal_driver check [--exit STATUS] [--boxes N] [--dim] [--shows TEXT]... -- PROGRAM [ARG...]
//     Judges every byte the program writes at the terminal (its standard input, output and error, with
//     TERM=xterm-256color and NO_COLOR unset, so that it draws in colour; no echo and no output
//     processing, so the bytes read are exactly the bytes written):
//       - it ends with STATUS (0 when not given);
//       - the only escape sequences are colour and intensity, ESC [ digits and semicolons m, and at
//         least one is there when STATUS is 0, so the program did draw for a terminal;
//       - no other control character but the line feed, no DEL, nothing that is not UTF-8, no C1;
//       - N dialog boxes (any number when not given), each row as wide as its top border;
//       - with --dim, every \xNN the program shows is dim (ESC [2m before it, ESC [22m after);
//       - each TEXT stands in what the terminal shows, the escape sequences taken out.
//
//   terminal_driver converse CONVERSATION PROGRAM [ARG...]
//     Holds a conversation with the program, the way a person types at it: each line is sent only once
//     what the conversation expects has appeared on the terminal. Or through pipes, the way another
//     program drives it. PROGRAM and its ARGs may be an emulator and the program it runs; the
//     conversation's own arguments follow them.
//
// A conversation is a file of steps, one a line; `#` starts a comment line. First its settings:
//   args WORD...     the program's arguments
//   stdout FILE      the program's standard output goes to a pipe instead of the terminal, and must
//                    equal FILE, relative to the conversation, when it ends
//   stderr FILE      the program's standard error goes to a file instead of the terminal, and must
//                    equal FILE, relative to the conversation, when it ends
//   stderr terminal FILE   the same, to another terminal
//   editor none      the program reads lines as the terminal gives them, without a line editor
//   blocked SIGNAL...  the program starts with these signals blocked, as a parent may leave them:
//                    SIGWINCH, SIGTSTP, SIGCONT, SIGINT, SIGQUIT, SIGTERM or SIGHUP
//   job              the program runs as a shell's job: Ctrl-Z stops it, the stand-in shell then
//                    takes the terminal and shows on a line of its own "Stopped, the terminal in line
//                    mode with echo", or "left without" them, and fg and bg continue it
//   caller           the program runs under a caller in its own process group, as a shell script
//                    that starts it: when the program has ended, the caller shows on a line of its own
//                    "The caller got" and the names of the signals of SIGINT, SIGQUIT, SIGTERM and
//                    SIGHUP it got, or "no signal", and ends with the program's status
//   editrc FILE      the line editor reads its settings from FILE, relative to the conversation
//                    (EDITRC); otherwise from none
//   terminal none    no terminal: standard input is a pipe, and standard output and error go to one
//                    pipe, which stands for the terminal below
//   terminal console the terminal stands for a Windows console (Wine makes one of it): Ctrl-Z and
//                    Ctrl-\ are keys there, not the suspend and the quit of a Unix terminal, and the
//                    locale is UTF-8, by which Wine reads what is typed
// Then:
//   expect TEXT      waits until TEXT appears after what the last expect matched
//   refuse TEXT      TEXT is nowhere in what has appeared so far
//   send TEXT        types TEXT and Enter (a line feed into a pipe)
//   keys TEXT        types TEXT alone
//   keys TEXT => SHOWN  types TEXT alone, then waits for SHOWN as expect does: one row of a table
//   close            closes standard input (without a terminal)
//   resize COLUMNS   makes the terminal COLUMNS wide, as a person resizing its window does
//   fg               continues the job that Ctrl-Z stopped, as a shell's fg does (with job)
//   bg               continues it in the background, as a shell's bg does, the terminal kept by the
//                    shell, which shows "Continued in the background" once the job waits or has
//                    stopped again (with job)
//   signal SIGNAL    sends SIGNAL (one of the names blocked takes) to the program alone, by its
//                    process ID, as kill(1) does
//   bell             waits until the terminal's bell rings once more than the bell steps before
//                    have heard it
//   exit STATUS      waits for the program to end and checks its exit status, 128 + the signal for
//                    one that a signal ended (the last step); at a terminal that is not a console,
//                    the terminal must be back in line mode with echo, as the program found it
// At a terminal, send and keys first wait until the program's line editor reads it key by key, unless
// the program has none.
// TEXT may hold \t, \r, \\ and \xNN. What is matched is what the terminal shows, as a person reads
// it: the cursor moves, erasures and carriage returns applied, colours taken out, so that what a line
// editor or a console draws does not get in the way of the text. The cursor position queries that a
// console may send are answered.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "terminal.h"
#include "utf8.h"

namespace {

using terminal::Clock;
using terminal::forReport;

// The judging

constexpr auto checkAtMost = std::chrono::seconds(120);

struct CheckOptions {
  int exitStatus = 0;
  int boxes = -1;
  bool dim = false;
  std::vector<std::string> shows;
  std::vector<std::string> command;
};

bool readCheckOptions(int argc, char** argv, int i, CheckOptions& options) {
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
  return !options.command.empty();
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
    // The place is spelled out only for a fault: most bytes have none.
    const auto fault = [&](const std::string& what) {
      findings.faults.push_back(what + " at byte " + std::to_string(at));
    };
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
      fault("an escape sequence other than colour");
      ++at;
      continue;
    }
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      fault("control character " + forReport(std::string(1, char(c)), true));
      ++at;
      continue;
    }
    char32_t codePoint = 0;
    const std::size_t length = utf8::decode(written, at, codePoint);
    if (length == 0) {
      fault("a byte that is not UTF-8");
      ++at;
      continue;
    }
    if (codePoint >= 0x80 && codePoint < 0xA0) fault("a C1 control character");
    if (dim && c == '\\' && at + 3 < written.size() && written[at + 1] == 'x' && !dimmed)
      fault("a \\x escape that is not dim");
    findings.shown.append(written, at, length);
    at += length;
  }
}

std::size_t letters(const std::string& utf8) {
  std::size_t count = 0;
  for (char c : utf8)
    if (!utf8::isContinuation(static_cast<unsigned char>(c))) ++count;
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
    const auto fault = [&](const std::string& what) {
      findings.faults.push_back(what + " on line " + std::to_string(lineNumber + 1) + ": " +
                                forReport(line, true));
    };
    if (startsWith(line, "┌")) {
      if (inBox) fault("a box inside a box");
      if (!endsWith(line, "┐")) fault("a top border that does not end in ┐");
      inBox = true;
      width = letters(line);
      continue;
    }
    if (!inBox) continue;
    const bool bottom = startsWith(line, "└");
    const bool framed = bottom                  ? endsWith(line, "┘")
                        : startsWith(line, "├") ? endsWith(line, "┤")
                                                : startsWith(line, "│") && endsWith(line, "│");
    if (!framed) fault("a box row that is not framed");
    if (letters(line) != width)
      fault("a box row " + std::to_string(letters(line)) + " letters wide, not " + std::to_string(width));
    if (bottom) {
      inBox = false;
      ++boxes;
    }
  }
  if (inBox) findings.faults.push_back("a box without its bottom border");
  return boxes;
}

int judge(const CheckOptions& options) {
  terminal::Launch launch;
  launch.command = options.command;
  launch.settings = terminal::Launch::Settings::noEchoNoProcessing;
  launch.environment = {{"TERM", "xterm-256color"}};
  launch.unset = {"NO_COLOR"};
  terminal::Terminal at(launch);
  const std::optional<int> status = at.finish(Clock::now() + checkAtMost);
  const std::string& written = at.output();

  Findings findings;
  checkBytes(written, options.dim, findings);
  if (!status) {
    findings.faults.push_back("the program did not end within " + std::to_string(checkAtMost.count()) + " s");
  } else if (*status != options.exitStatus) {
    findings.faults.push_back("exit status " + std::to_string(*status) + ", wanted " +
                              std::to_string(options.exitStatus));
  }
  if (options.exitStatus == 0 && !findings.sawColour)
    findings.faults.push_back("no colour at all: the program did not draw for a terminal");
  const int boxes = checkBoxes(findings.shown, findings);
  if (options.boxes >= 0 && boxes != options.boxes)
    findings.faults.push_back(std::to_string(boxes) + " boxes, wanted " + std::to_string(options.boxes));
  for (const std::string& text : options.shows)
    if (findings.shown.find(text) == std::string::npos)
      findings.faults.push_back("nothing shows " + forReport(text, true));

  if (findings.faults.empty()) return 0;
  std::fprintf(stderr, "the program wrote at the terminal (\\x5C is a backslash):\n%s\n",
               forReport(written, true).c_str());
  for (const std::string& fault : findings.faults) std::fprintf(stderr, "fault: %s\n", fault.c_str());
  return 1;
}

// The copying

int copy(std::vector<std::string> command) {
  terminal::Launch launch;
  launch.command = std::move(command);
  launch.keepInputAndError = true;
  launch.settings = terminal::Launch::Settings::raw;
  terminal::Terminal at(launch);
  while (at.pump(std::nullopt)) {
    std::string& written = at.output();
    std::fwrite(written.data(), 1, written.size(), stdout);
    written.clear();
  }
  std::fflush(stdout);
  return at.finish(std::nullopt).value_or(2);  // nothing only when the program cannot be waited for
}

// The conversation

constexpr auto stepAtMost = std::chrono::seconds(30);  // generous: the sanitizer builds start slowly

struct Step {
  std::string verb;
  std::string text;
  int line;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "terminal_driver: %s\n", message.c_str());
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
  return verb == "args" || verb == "stdout" || verb == "stderr" || verb == "terminal" || verb == "editor" ||
         verb == "editrc" || verb == "blocked" || verb == "job" || verb == "caller";
}

int signalNamed(const std::string& name, const std::string& where) {
  const int signal = terminal::signalNamed(name);
  if (signal == 0)
    fail(where + ": a signal is SIGWINCH, SIGTSTP, SIGCONT, SIGINT, SIGQUIT, SIGTERM or SIGHUP, not " +
         forReport(name, false));
  return signal;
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

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class Conversation {
 public:
  Conversation(const std::string& path, std::vector<std::string> command) : path(path) {
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    steps = readConversation(path);
    launch.command = std::move(command);
    launch.rows = 24;
    launch.columns = 100;
    launch.modelScreen = true;
    std::string editorSettings = "/dev/null";
    for (; first < steps.size() && isSetting(steps[first].verb); ++first) {
      const Step& step = steps[first];
      if (step.verb == "editrc") {
        editorSettings = folder + step.text;
      } else if (step.verb == "terminal") {
        if (step.text != "none" && step.text != "console") fail(path + ": terminal is none or console");
        launch.atTerminal = step.text == "console";
        launch.windowsConsole = step.text == "console";
      } else if (step.verb == "editor") {
        if (step.text != "none") fail(path + ": the one setting of editor is none");
        launch.lineEditor = false;
      } else if (step.verb == "stderr" && step.text.rfind("terminal ", 0) == 0) {
        expectedStderr = readFile(folder + step.text.substr(std::strlen("terminal ")));
        termios raw{};
        cfmakeraw(&raw);  // the bytes as written
        if (openpty(&stderrOtherTerminal, &launch.stderrFile, nullptr, &raw, nullptr) != 0)
          fail(std::string("openpty: ") + std::strerror(errno));
        fcntl(stderrOtherTerminal, F_SETFD, FD_CLOEXEC);
      } else if (step.verb == "stderr") {
        expectedStderr = readFile(folder + step.text);
        char name[] = "/tmp/terminal_driver.XXXXXX";
        launch.stderrFile = mkstemp(name);
        if (launch.stderrFile < 0) fail(std::string("mkstemp: ") + std::strerror(errno));
        unlink(name);
      } else if (step.verb == "job") {
        launch.asAJob = true;
      } else if (step.verb == "caller") {
        launch.underACaller = true;
      } else if (step.verb == "blocked") {
        std::istringstream words(step.text);
        for (std::string word; words >> word;) launch.blocked.push_back(signalNamed(word, path));
      } else if (step.verb == "args") {
        std::istringstream words(step.text);
        for (std::string word; words >> word;) launch.command.push_back(word);
      } else {
        launch.stdoutToPipe = true;
        expectedStdout = readFile(folder + step.text);
      }
    }
    if (launch.asAJob && launch.underACaller) fail(path + ": a program runs as a job or under a caller");
    // A known terminal, no editor settings of the user's unless given, and a locale that is not UTF-8: the
    // program must still edit UTF-8. Wine, though, turns the bytes typed at its console into keys by the
    // locale's character set, and the terminal types UTF-8.
    launch.environment = {
        {"TERM", "vt100"}, {"EDITRC", editorSettings}, {"LC_ALL", launch.windowsConsole ? "C.UTF-8" : "C"}};
  }

  int hold() {
    terminal::Terminal at(launch);
    if (stderrOtherTerminal >= 0) close(launch.stderrFile);  // the program's alone: it ends with it
    for (std::size_t i = first; i < steps.size(); ++i) take(at, steps[i]);
    if (launch.stderrFile >= 0) {
      std::string written;
      char piece[4096];
      ssize_t got;
      while ((got = stderrOtherTerminal >= 0
                        ? read(stderrOtherTerminal, piece, sizeof piece)
                        : pread(launch.stderrFile, piece, sizeof piece, off_t(written.size()))) > 0)
        written.append(piece, std::size_t(got));
      if (written != expectedStderr)
        fail(path + ": standard error is:\n" + forReport(written, false) + "\nwanted:\n" +
             forReport(expectedStderr, false));
    }
    if (launch.stdoutToPipe && at.records() != expectedStdout)
      fail(path + ": standard output is:\n" + forReport(at.records(), false) + "\nwanted:\n" +
           forReport(expectedStdout, false));
    std::printf("%s: %zu steps as expected\n", path.c_str(), steps.size());
    return 0;
  }

 private:
  void take(terminal::Terminal& at, const Step& step) {
    const auto deadline = Clock::now() + stepAtMost;
    std::string why;
    if (step.verb == "expect") {
      if (!expect(at, step.text, deadline))
        failAt(at, step, "\"" + forReport(step.text, false) + "\" did not appear");
    } else if (step.verb == "refuse") {
      if (at.screen().text({}, matched).find(step.text) != std::string::npos)
        failAt(at, step, "\"" + forReport(step.text, false) + "\" appeared");
    } else if (step.verb == "send") {
      if (!at.type(step.text + at.enter(), deadline, why))
        failAt(at, step, "cannot type at the program: " + why);
    } else if (step.verb == "keys") {
      const std::size_t arrow = step.text.find(" => ");
      if (!at.type(step.text.substr(0, arrow), deadline, why))
        failAt(at, step, "cannot type at the program: " + why);
      const std::string shown = arrow == std::string::npos ? "" : step.text.substr(arrow + 4);
      if (!shown.empty() && !expect(at, shown, deadline))
        failAt(at, step, "\"" + forReport(shown, false) + "\" did not appear");
    } else if (step.verb == "bell") {
      if (!bell(at, deadline)) failAt(at, step, "the bell did not ring");
    } else if (step.verb == "resize") {
      if (!at.resize((unsigned short)std::atoi(step.text.c_str())))
        failAt(at, step, "resize is for a program at a terminal");
    } else if (step.verb == "fg") {
      if (!at.fg()) failAt(at, step, "fg is for a program run as a job at a terminal");
    } else if (step.verb == "bg") {
      if (!at.bg()) failAt(at, step, "bg is for a program run as a job at a terminal");
    } else if (step.verb == "signal") {
      if (!at.signal(signalNamed(step.text, path + ":" + std::to_string(step.line))))
        failAt(at, step, "cannot signal the program: " + std::string(std::strerror(errno)));
    } else if (step.verb == "close") {
      if (!at.closeInput()) failAt(at, step, "close is for a program without a terminal, once");
    } else if (step.verb == "exit") {
      const std::optional<int> status = at.finish(deadline);
      if (!status)
        failAt(at, step, "the program did not end within " + std::to_string(stepAtMost.count()) + " s");
      if (*status != std::atoi(step.text.c_str()))
        failAt(at, step, "the program ended with status " + std::to_string(*status) + ", not " + step.text);
      // Wine's console keeps the terminal's mode its own business.
      if (launch.atTerminal && !launch.windowsConsole && at.leftInLineMode() != true)
        failAt(at, step, "the program left the terminal without line mode and echo");
    } else {
      failAt(at, step, "unknown step \"" + step.verb + "\"");
    }
  }

  // Waits for `text` after the last match; false on timeout or when the program has closed the
  // terminal without it.
  bool expect(terminal::Terminal& at, const std::string& text, Clock::time_point deadline) {
    for (;;) {
      const std::size_t found = at.screen().text(matched).find(text);
      if (found != std::string::npos) {
        matched = at.screen().placeAfter(matched, found + text.size());
        return true;
      }
      if (Clock::now() >= deadline || !at.open()) return false;
      at.pump(deadline);
    }
  }

  bool bell(terminal::Terminal& at, Clock::time_point deadline) {
    while (at.screen().bells() <= bellsHeard) {
      if (Clock::now() >= deadline || !at.open()) return false;
      at.pump(deadline);
    }
    ++bellsHeard;
    return true;
  }

  [[noreturn]] void failAt(const terminal::Terminal& at, const Step& step, const std::string& what) {
    fail(path + ":" + std::to_string(step.line) + ": " + what + "\nthe terminal shows:\n" +
         forReport(at.screen().text(), false));
  }

  const std::string path;
  std::vector<Step> steps;
  std::size_t first = 0;  // the first step after the settings
  terminal::Launch launch;
  std::string expectedStdout, expectedStderr;
  int stderrOtherTerminal = -1;  // the master side of the other terminal, for `stderr terminal`
  terminal::Place matched;
  std::size_t bellsHeard = 0;
};

const char* const usage =
    "usage: terminal_driver copy PROGRAM [ARG...]\n"
    "       terminal_driver check [--exit STATUS] [--boxes N] [--dim] [--shows TEXT]... -- PROGRAM [ARG...]\n"
    "       terminal_driver converse CONVERSATION PROGRAM [ARG...]\n";

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that is gone fails the step that types at it
  const std::string use = argc > 1 ? argv[1] : "";
  if (use == "copy" && argc > 2) return copy(std::vector<std::string>(argv + 2, argv + argc));
  CheckOptions options;
  if (use == "check" && readCheckOptions(argc, argv, 2, options)) return judge(options);
  if (use == "converse" && argc > 3)
    return Conversation(argv[2], std::vector<std::string>(argv + 3, argv + argc)).hold();
  std::fputs(usage, stderr);
  return 2;
}

// The tests' one pseudo-terminal: it starts a program at a terminal (or at pipes that stand for one),
// moves the bytes both ways, and models what a person would read there. terminal_driver.cpp holds
// its three uses: copying, judging, and holding a conversation.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace terminal {

// The signals a conversation names, by their names: 0 for a name that is none of them, and nullptr
// for a signal that is none of them.
int signalNamed(const std::string& name);
const char* signalName(int signal);

using Clock = std::chrono::steady_clock;

// The bytes for a report: control characters, DEL, C1, backslashes and bytes that are not UTF-8 as
// \xNN, so that a failure can be read and does not act on the terminal that shows it. A line feed
// stays one, after a visible \n when `markLineFeeds`.
std::string forReport(const std::string& text, bool markLineFeeds);

// A place in what a terminal shows: a line, and a letter in it.
struct Place {
  std::size_t line = 0;
  std::size_t column = 0;
};
constexpr Place pastAllShown{SIZE_MAX, SIZE_MAX};

// What a terminal shows, as far as a test reads it: every line ever shown (nothing scrolls away), with
// the cursor moves, erasures and wraps applied and colours and other modes dropped. The program's
// cursor position queries get their answers, as from a terminal.
class Screen {
 public:
  // `lineFeedReturns`: a line feed starts the next line at its start, as the pipe that stands for a
  // terminal needs; at a terminal it keeps the column, and the terminal adds the carriage return.
  Screen(int rows, int columns, bool lineFeedReturns);

  void feed(const char* bytes, std::size_t count);
  std::string takeReplies();  // what the terminal answers, to be typed back at the program

  // The lines from `from` to before `upTo`, one line feed between lines that did not wrap into the next.
  std::string text(Place from = {}, Place upTo = pastAllShown) const;
  // The place `bytes` further into text(from).
  Place placeAfter(Place from, std::size_t bytes) const;
  // A new width for what comes next; what is shown stays as it is, as in a terminal that does not
  // rewrap.
  void resize(int newColumns);
  // How often the bell has rung.
  std::size_t bells() const { return bellsRung; }

 private:
  struct Line {
    std::vector<std::string> letters;  // one UTF-8 letter (or one stray byte) each
    bool wrapped = false;              // went on into the next line at the right margin
  };

  std::size_t parse(const char* bytes, std::size_t count);  // how many bytes it took; the rest is cut
  void put(std::string letter);
  void control(char c);
  void command(char final, const std::string& parameters);
  Line& current();
  std::size_t screenTop() const;
  void goTo(std::size_t row, std::size_t column);

  const std::size_t rows;
  std::size_t columns;
  const bool lineFeedReturns;
  std::vector<Line> lines{Line{}};
  std::size_t row = 0, column = 0;
  Place saved;
  std::string unparsed;  // a sequence or a letter that a read cut in two
  std::string replies;
  std::size_t bellsRung = 0;
};

struct Launch {
  std::vector<std::string> command;  // the program and its arguments, found on PATH
  // False: no terminal, standard input is a pipe and standard output and error share one that stands
  // for the terminal.
  bool atTerminal = true;
  bool keepInputAndError = false;  // standard input and error stay the driver's
  bool stdoutToPipe = false;       // standard output goes to a pipe of its own (records())
  int stderrFile = -1;             // standard error goes to this file, when one is given
  // The program reads the terminal through a line editor, key by key once it has drawn its prompt;
  // without one it reads lines as the terminal's line discipline gives them.
  bool lineEditor = true;
  enum class Settings {
    asTheyCome,          // the terminal's own: echo, and line feeds written as CR LF
    raw,                 // no line discipline at all
    noEchoNoProcessing,  // the bytes read are exactly the bytes written
  } settings = Settings::asTheyCome;
  // The terminal stands for a Windows console, where Ctrl-Z and Ctrl-\ are keys like any other, not
  // the Unix terminal's suspend and quit; Ctrl-C still interrupts, and Wine passes it on as the
  // console's Ctrl-C.
  bool windowsConsole = false;
  unsigned short rows = 24, columns = 80;
  std::vector<std::pair<std::string, std::string>> environment;  // set for the program
  std::vector<std::string> unset;                                // taken out of its environment
  std::vector<int> blocked;  // signals the program starts with blocked, as a parent may leave them
  // At a terminal: the program runs as a shell's job, which Ctrl-Z stops and fg() and bg() continue.
  bool asAJob = false;
  // The program runs under a caller in its own process group, as a shell script that starts it is:
  // once the program has ended, the caller says at the terminal which signals it got, and ends with
  // the program's status.
  bool underACaller = false;
  bool modelScreen = false;  // feeds screen()
};

class Terminal {
 public:
  explicit Terminal(const Launch& launch);  // exits the driver with status 2 when it cannot start one
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Reads what is there, waiting until `deadline` at most (no deadline: as long as it takes); false
  // once the program and all it started have closed the terminal and its standard output.
  bool pump(std::optional<Clock::time_point> deadline);
  bool open() const { return shown >= 0 || stdoutPipe >= 0; }

  // At a terminal, typing first waits until the program reads the terminal key by key, as its line
  // editor does, when it has one. False, and `why`, when it never does by `deadline`, or the program is gone.
  bool type(const std::string& keys, Clock::time_point deadline, std::string& why);
  bool closeInput();  // without a terminal: the end of standard input; false at a terminal
  std::string enter() const { return atTerminal ? "\r" : "\n"; }
  // A new width, which the program learns by SIGWINCH, as from a window resized; false without a
  // terminal.
  bool resize(unsigned short columns);
  // Continues the job that Ctrl-Z stopped, as a shell's fg does; false but for a job.
  bool fg();
  // Continues it in the background, as a shell's bg does: the shell keeps the terminal, and says
  // "Continued in the background" once the job has gone back to waiting or stopped again. False but
  // for a job.
  bool bg();
  // Sends `signal` to the program alone, by its process ID, as kill(1) does.
  bool signal(int signal);

  // Reads to the end and waits for the program: its exit status, 128 + the signal that ended it, or
  // nothing when it did not end by `deadline` (it is killed then).
  std::optional<int> finish(std::optional<Clock::time_point> deadline);

  std::string& output() { return written; }  // every byte the terminal got, for the taking
  const std::string& records() const { return stdoutBytes; }
  const Screen& screen() const { return *model; }
  // At a terminal, once the program and all it started have closed it: whether they left it in line
  // mode with echo, as a shell wants it back. Nothing before that, or without a terminal.
  std::optional<bool> leftInLineMode() const { return lineModeAtEnd; }

 private:
  bool awaitKeyByKeyReading(Clock::time_point deadline);
  pid_t programId();

  const bool atTerminal;
  const bool awaitEditor;  // typing waits until the line editor reads key by key
  const bool asAJob;
  pid_t child = -1;
  pid_t program = -1;      // the program itself: the child, or the one the job's shell or the caller started
  int programIdPipe = -1;  // where the job's shell or the caller says the program's ID, until it has
  int shown = -1;          // what the program shows: the terminal, or the pipe that stands for it
  int keys = -1;           // where typing goes
  int stdoutPipe = -1;
  std::string written;
  std::string stdoutBytes;
  std::optional<Screen> model;
  std::optional<bool> lineModeAtEnd;
};

}  // namespace terminal

// Live play: a session typed at the terminal, or fed by a program, one line at a time. Each line is
// checked and played at once, and what it caused is out before the next line is read.
#pragma once

#include <functional>
#include <string>

#include "session.h"

namespace sim {

// What live play takes from the program around it, which owns the output.
struct LivePlay {
  // Plays one action and prints what it caused, flushed; false once the output cannot be written,
  // which ends play.
  std::function<bool(const Action&)> play;
  // Prints a note for the person at the keyboard (the help), flushed; false as for `play`.
  std::function<bool(const std::string&)> note;
  // When set, called once each line read is done with, whatever it held: `error` is empty when it was
  // played (a blank line, a comment and `help` too), else the line's error, already on standard
  // error. Flushed; false as for `play`.
  std::function<bool(int line, const std::string& error)> answer;
};

enum class LiveEnd { inputEnded, inputFailed, outputFailed };

// Plays standard input line by line until it ends. Errors name the source <stdin>: a bad line's error
// goes to standard error, and play goes on with the next line. Every line read counts for the line
// numbers, `help` too, which live play answers and a script file does not know.
// When standard input is a terminal, a prompt shows the simulated clock on whichever of standard output
// and standard error is a terminal, and the line editor gives editing, history and completion where
// the build has it. Otherwise lines are read as they come, with no prompt.
// inputFailed comes once the reason is on standard error.
LiveEnd playLive(const LivePlay& live);

}  // namespace sim

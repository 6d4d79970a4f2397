// Where live play's lines come from: plain lines as a pipe, a file or a console gives them, or the
// line editor at a terminal. A source only reads; what it reads goes to the line splitter, which says
// what a line may hold.
#pragma once

#include <string>

#include "line_splitter.h"

namespace sim {

class LiveSource {
 public:
  virtual ~LiveSource() = default;

  // Reads on until `lines` has its next line, good or refused. False when there is none: at the end
  // of the input, or when it cannot be read, with the error number in `readError`.
  virtual bool readLine(LineSplitter& lines, int& readError) = 0;
};

// The prompt before each line: the simulated clock as the records show it, and nothing else, so that
// the prompt never holds what was typed.
std::string livePrompt();

}  // namespace sim

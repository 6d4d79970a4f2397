// Whether output is drawn in colour: the one rule of corvane-sim's records and of the benchmarks' tables.
#pragma once

#include <cstring>

namespace sim {

// Colour is for a person at a terminal that shows it: not for --json, not when NO_COLOR holds anything
// (an empty value counts as unset), not when the terminal's type (TERM, or terminalType()) is dumb,
// unset or empty: a terminal of no type may be any terminal, down to one that prints the escape codes
// as they are.
inline bool colorWanted(bool json, bool stdoutIsTerminal, const char* noColorVariable,
                        const char* termVariable) {
  const bool noColor = noColorVariable != nullptr && noColorVariable[0] != '\0';
  const bool dumb =
      termVariable == nullptr || termVariable[0] == '\0' || std::strcmp(termVariable, "dumb") == 0;
  return !json && stdoutIsTerminal && !noColor && !dumb;
}

}  // namespace sim

// How deep output is drawn in colour: the one rule of corvane-sim's records and of the benchmarks'
// tables, decided as termenv, bat and delta decide it (color.cpp asks the system for its inputs).
#pragma once

#include <cstring>

namespace sim {

// The colours a foreground may be given, from none to the terminal's own 24 bits.
enum class ColorDepth {
  none,      // no escape code at all
  basic,     // the 8 basic colours, ESC [ 30-37 m
  xterm256,  // xterm's 256, ESC [ 38;5;N m
  direct,    // 24-bit, ESC [ 38;2;R;G;B m
};

// A terminal type's number of colours that stands for 24 bits, as terminfo's direct-colour types
// (xterm-direct) give it.
constexpr int directColors = 1 << 24;

// What the environment and the terminal say of the colours standard output may take.
struct ColorFacts {
  const char* noColor = nullptr;    // NO_COLOR
  const char* term = nullptr;       // TERM
  const char* colorTerm = nullptr;  // COLORTERM
  // The colours the terminal's type shows, as terminfo's `colors` gives them for TERM (0 for a type it
  // knows without colours), or at the Windows console, which has no terminfo, directColors once it
  // took the escape codes; -1 for a type nobody knows, TERM unset or empty among them.
  int typeColors = -1;
};

// Colour is for a person at a terminal that shows it: not for --json, not when NO_COLOR holds anything
// (an empty value counts as unset), not for `dumb`, and not for a type of which nothing is known, which
// may be any terminal, down to one that prints the escape codes as they are. COLORTERM, which the
// terminal emulator sets, vouches for 24 bits whatever the type; else the type's own colours decide.
inline ColorDepth colorDepth(bool json, bool stdoutIsTerminal, const ColorFacts& facts) {
  const auto holds = [](const char* value, const char* word) {
    return value != nullptr && std::strcmp(value, word) == 0;
  };
  const bool noColor = facts.noColor != nullptr && facts.noColor[0] != '\0';
  if (json || !stdoutIsTerminal || noColor || holds(facts.term, "dumb") || facts.typeColors < 0)
    return ColorDepth::none;
  if (holds(facts.colorTerm, "truecolor") || holds(facts.colorTerm, "24bit")) return ColorDepth::direct;
  if (facts.typeColors >= directColors) return ColorDepth::direct;
  if (facts.typeColors >= 256) return ColorDepth::xterm256;
  if (facts.typeColors >= 8) return ColorDepth::basic;
  return ColorDepth::none;
}

// The depth for standard output, by colorDepth() on what the environment and the terminal say now.
ColorDepth standardOutputColorDepth(bool json);

}  // namespace sim

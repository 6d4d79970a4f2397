// What the session shows: the host's records as JSON lines for programs, or as the player would see
// them, chat lines in their colours and dialogs as boxes.
#pragma once

#include <cstdint>
#include <string>

#include "color.h"
#include "simhost.h"

namespace sim {

struct OutputOptions {
  bool json = false;
  bool hostCalls = false;               // also the hook, command and RPC records
  ColorDepth color = ColorDepth::none;  // the terminal's colours in the human rendering
};

// The lines for one record, each ending in a line feed; empty for a record these options leave out.
std::string renderEvent(const simhost::HostEvent& event, const OutputOptions& options);

// Live play's answer to line `line` of standard input, as a JSON line: it has been played, at clock
// `at`, or refused with `error` when that is not empty.
std::string jsonLineAnswer(uint32_t at, int line, const std::string& error);

// The simulated clock as the records for people show it: [MM:SS.mmm], and [H:MM:SS.mmm] from an hour on.
std::string clockStamp(uint32_t at);

// Parts of the rendering, for the tests.
std::string jsonString(const std::string& utf8);
// A text as the client draws it: `startRgb` (0xRRGGBB, or -1 for the terminal's own colour) until the
// first {RRGGBB} tag, then each tag's colour, or the nearest that `color` has; the tags are not shown.
// Tabs move to the next column of eight. Any other control character, and any byte that is not UTF-8,
// shows as \xNN, dim in colour.
std::string renderColoredText(const std::string& utf8, long startRgb, ColorDepth color);
// A text the client does not draw, a line sent to the server or a command's name: as it is, tags and
// all, but for control characters, the tab among them, and bytes that are not UTF-8, shown as \xNN.
std::string renderLiteralText(const std::string& utf8, ColorDepth color);
std::string renderDialogBox(const simhost::HostEvent& dialog, ColorDepth color);

}  // namespace sim

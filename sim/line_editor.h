// libedit's line editor at the terminal, for live play: the prompt, editing, a history of what was
// typed, and Tab. Only the build that has libedit (CORVANE_LINE_EDITOR) compiles it.
#pragma once

#include <cstdio>
#include <memory>

#include "live_source.h"

namespace sim {

// The editor, drawing on `terminal` and reading the keys from standard input.
std::unique_ptr<LiveSource> openLineEditor(std::FILE* terminal);

}  // namespace sim

// The colour rule's inputs for standard output, asked of the environment and of the platform.
#include "color.h"

#include <cstdio>
#include <cstdlib>

#include "platform.h"

namespace sim {

ColorDepth standardOutputColorDepth(bool json) {
  const bool terminal = isTerminal(stdout);
  // terminfo reads its files only where its answer can count.
  const int typeColors = terminal && !json ? terminalTypeColors() : -1;
  return colorDepth(json, terminal,
                    {std::getenv("NO_COLOR"), std::getenv("TERM"), std::getenv("COLORTERM"), typeColors});
}

}  // namespace sim

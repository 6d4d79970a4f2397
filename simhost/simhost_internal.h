// Between the simulated host's own files.
#pragma once

namespace simhost {

// The clock back at 0; no thread may be sleeping on it.
void resetClock();

}  // namespace simhost

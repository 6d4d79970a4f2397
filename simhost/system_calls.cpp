// The table of the host's system calls, holding the system's own until a test swaps an entry.
#include "system_calls.h"

namespace simhost {

SystemCalls& systemCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace simhost

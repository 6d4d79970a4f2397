// Playing a checked session through the plug-in in the simulated host, each record shown as the host
// makes it: nothing of what was shown is kept, so a session of any length plays in the same memory.
#pragma once

#include <atomic>
#include <cstdio>

#include "input.h"
#include "output.h"
#include "session.h"
#include "simhost.h"

namespace sim {

// Shows each record on `out` as the host makes it, for as long as it lives: the host keeps none of
// them. Records come from whichever thread makes them, the greeting thread too.
class RecordStream {
 public:
  RecordStream(const OutputOptions& options, std::FILE* out);
  ~RecordStream();
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // Plays one action, then flushes `out` when `flush`. False once a write has failed, after which
  // nothing more is written.
  bool play(const Action& action, bool flush);
  // A write of the caller's own to `out` has failed.
  void noteFailure();
  // Flushes `out` and lets go of the host; 0, or the error number of the first write that failed.
  int finish();

 private:
  static void show(const simhost::HostEvent& event, void* context);

  const OutputOptions& options;
  std::FILE* out;
  std::atomic<int> writeError{0};
  bool finished = false;
};

// Hands one action to the simulated host; returns when the host has done it.
void playAction(const Action& action);

// Plays the session, checked whole, through the plug-in already loaded into the host, and writes each
// record to `out` as `options` render it. `out` is flushed after each action when `flushEachAction`
// (for a person at a terminal), and at the end. Returns 0, or the error number of the first write that
// failed, after which nothing more is written or played.
int playSession(const Session& session, const OutputOptions& options, std::FILE* out, bool flushEachAction);

}  // namespace sim

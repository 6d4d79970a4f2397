#include "play.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "session.h"
#include "simhost.h"

#if defined(_WIN32)
#include <winerror.h>

#include <cstdlib>
#endif

namespace sim {

namespace {

// What the host's sink writes to. The sink runs on whichever thread makes the record (the greeting
// thread too), with the host's lock held; the playing thread reads the error between actions.
struct LiveOutput {
  const OutputOptions& options;
  std::FILE* out;
  std::atomic<int> writeError{0};

  void noteFailure() {
    int none = 0;
    writeError.compare_exchange_strong(none, failedWriteError());
  }
};

void showRecord(const simhost::HostEvent& event, void* context) {
  LiveOutput& live = *static_cast<LiveOutput*>(context);
  if (live.writeError != 0) return;
  const std::string rendered = renderEvent(event, live.options);
  if (!rendered.empty() && std::fwrite(rendered.data(), 1, rendered.size(), live.out) != rendered.size())
    live.noteFailure();
}

}  // namespace

int failedWriteError() {
#if defined(_WIN32)
  // Windows says that a pipe whose reader has gone "is being closed" (Wine: "has no process at the
  // other end"), which its C runtime passes on as EINVAL.
  const unsigned long system = _doserrno;
  if (errno == EINVAL &&
      (system == ERROR_NO_DATA || system == ERROR_PIPE_NOT_CONNECTED || system == ERROR_BROKEN_PIPE))
    return EPIPE;
#endif
  return errno != 0 ? errno : EIO;
}

bool colorWanted(bool json, bool stdoutIsTerminal, const char* noColorVariable, const char* termVariable) {
  const bool noColor = noColorVariable != nullptr && noColorVariable[0] != '\0';
  const bool dumb = termVariable != nullptr && std::strcmp(termVariable, "dumb") == 0;
  return !json && stdoutIsTerminal && !noColor && !dumb;
}

int playSession(const std::string& script, const std::string& sourceName, const OutputOptions& options,
                std::FILE* out, bool flushEachAction) {
  LiveOutput live{options, out};
  simhost::setEventSink(showRecord, &live);
  // A second reader over the text the first has checked: the actions are made one at a time, so
  // the session's memory is its text and not its actions too, which are far larger.
  ScriptReader reader(sourceName);
  std::optional<Action> action;
  std::string cannotHappen;  // the same lines, read the same way, were all good
  forEachScriptLine(script, [&](const std::string& line) {
    if (!reader.readLine(line, action, cannotHappen)) return false;
    if (!action) return true;
    playAction(*action);
    if (flushEachAction && std::fflush(out) != 0) live.noteFailure();
    return live.writeError == 0;
  });
  if (std::fflush(out) != 0) live.noteFailure();
  // What comes after the session (a greeting still pending, woken by unloading) is not part of it.
  simhost::setEventSink(nullptr, nullptr);
  return live.writeError;
}

}  // namespace sim

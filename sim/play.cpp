/*
 * Feeds actions to the simulated host and writes the records it makes, rendered as text, to a
 * stream. A RecordStream registers itself as the host's event sink, so records arrive in show()
 * while playAction() drives the host. The first failed write is kept in writeError, which silences
 * show() and makes play() return false.
 */
#include "play.h"

#include "host.h"
#include "platform.h"
#include "session.h"
#include "simhost.h"

namespace sim {

RecordStream::RecordStream(const OutputOptions& options, std::FILE* out) : options(options), out(out) {
  // The host keeps this bare pointer until finish() clears the sink.
  simhost::setEventSink(show, this);
}

RecordStream::~RecordStream() { finish(); }

void RecordStream::show(const simhost::HostEvent& event, void* context) {
  RecordStream& stream = *static_cast<RecordStream*>(context);
  if (stream.writeError != 0) return;
  const std::string rendered = renderEvent(event, stream.options);
  if (!rendered.empty() && std::fwrite(rendered.data(), 1, rendered.size(), stream.out) != rendered.size())
    stream.noteFailure();
}

void RecordStream::noteFailure() {
  int none = 0;
  // The exchange succeeds only while writeError is still 0, so when threads fail together the
  // first error number stays and later ones are dropped.
  writeError.compare_exchange_strong(none, failedWriteError());
}

bool RecordStream::play(const Action& action, bool flush) {
  if (writeError != 0) return false;
  playAction(action);
  if (flush && std::fflush(out) != 0) noteFailure();
  return writeError == 0;
}

int RecordStream::finish() {
  // The destructor comes here again after playSession() has; the second call must not clear a sink
  // that another stream may have set since.
  if (!finished) {
    finished = true;
    if (std::fflush(out) != 0) noteFailure();
    // What comes after (a greeting still pending, woken by unloading) is not shown.
    simhost::setEventSink(nullptr, nullptr);
  }
  return writeError;
}

void playAction(const Action& action) {
  using Kind = Action::Kind;
  switch (action.kind) {
    case Kind::player:
      simhost::setPlayer(action.playerId, action.text, action.color);
      break;
    case Kind::leave:
      simhost::removePlayer(action.playerId);
      break;
    case Kind::local:
      simhost::setLocalPlayer(action.playerId);
      break;
    case Kind::game:
      simhost::setGame(action.gameState);
      break;
    case Kind::samp:
      simhost::setClientInitialized(action.clientInitialized);
      break;
    case Kind::start:
      simhost::setGame(gameStatePlaying);
      simhost::setClientInitialized(true);
      simhost::runFrames(1);
      break;
    case Kind::frame:
      simhost::runFrames(action.frames);
      break;
    case Kind::wait:
      simhost::advanceClock(action.milliseconds);
      break;
    // LineReader has already turned a death line into an RPC's number, payload and bit length.
    case Kind::death:
    case Kind::rpc:
      simhost::deliverRpc(action.rpcId, action.payload, action.bitLength);
      break;
    case Kind::type:
      simhost::typeLine(action.text);
      break;
  }
}

int playSession(const Session& session, const OutputOptions& options, std::FILE* out, bool flushEachAction) {
  RecordStream records(options, out);
  session.forEachAction([&](const Action& action) { return records.play(action, flushEachAction); });
  return records.finish();
}

}  // namespace sim

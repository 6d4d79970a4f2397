// libFuzzer target: the session script reader of corvane-sim. Any bytes give either a script, whose
// actions keep the reader's promises, or one error line "fuzz.session:LINE: message" and no actions.
// Read as corvane-sim reads them, in pieces as they come, the same bytes get the same verdict.
// A script that is cheap to play is then played into the plug-in's sources, linked in, with the book
// invariants checked after every action.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "book_invariants.h"
#include "input.h"
#include "parse_session.h"
#include "play.h"
#include "plugin_driver.h"
#include "session.h"
#include "simhost.h"

namespace {

const std::string sourceName = "fuzz.session";
constexpr uint64_t clockEnd = 0xFFFFFFFF;
// A script may ask for a million frames a line; past this many in all it is only read, not played.
constexpr int64_t framesWorthPlaying = 10000;

[[noreturn]] void fault(const std::string& what, const std::string& error = {}) {
  std::fprintf(stderr, "script_fuzz: %s\n", what.c_str());
  if (!error.empty()) std::fprintf(stderr, "  the error: %s\n", error.c_str());
  std::abort();
}

std::size_t lineCount(const std::string& script) {
  return std::size_t(std::count(script.begin(), script.end(), '\n')) + 1;
}

// The script's first `lines` lines with their line feeds: whether one ends the first line is part of
// what a carriage return in it is refused with.
std::string firstLines(const std::string& script, uint64_t lines) {
  if (lines == 0) return std::string();
  std::size_t end = 0;
  for (uint64_t line = 0; line < lines && end != std::string::npos; ++line)
    end = script.find('\n', line == 0 ? 0 : end + 1);
  return end == std::string::npos ? script : script.substr(0, end + 1);
}

bool parses(const std::string& script, std::string& error) {
  std::vector<sim::Action> actions;
  return sim::parseSession(script, sourceName, actions, error);
}

void checkRefusal(const std::string& script, const std::vector<sim::Action>& actions,
                  const std::string& error) {
  if (!actions.empty()) fault("a refused script kept actions", error);
  if (error.find('\n') != std::string::npos) fault("the error is more than one line", error);
  const std::string prefix = sourceName + ":";
  if (error.compare(0, prefix.size(), prefix) != 0)
    fault("the error does not start with the source name", error);
  std::size_t at = prefix.size();
  uint64_t line = 0;
  for (; at < error.size() && error[at] >= '0' && error[at] <= '9' && line <= lineCount(script); ++at)
    line = line * 10 + uint64_t(error[at] - '0');
  if (at == prefix.size() || line < 1 || line > lineCount(script))
    fault("the error names no line of the script", error);
  if (error.compare(at, 2, ": ") != 0 || error.size() == at + 2)
    fault("the error has no message after the line", error);

  // The line named is the first bad one: the lines before it are a good script, and the script cut
  // after it is refused the same way.
  std::string errorBefore, errorThrough;
  if (!parses(firstLines(script, line - 1), errorBefore))
    fault("a line before the one named is refused too: " + errorBefore, error);
  if (parses(firstLines(script, line), errorThrough) || errorThrough != error)
    fault("the script cut after the line named is not refused the same way: " + errorThrough, error);
}

// `held`: what the script's lines hold, each beside its number.
void checkActions(const std::string& script, const std::vector<sim::Action>& actions,
                  const std::vector<sim::NumberedAction>& held) {
  using Kind = sim::Action::Kind;
  if (actions.size() != held.size()) fault("the session plays more or fewer actions than its lines hold");
  int lastLine = 0;
  uint64_t waited = 0;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const sim::Action& action = actions[i];
    const int line = held[i].line;
    const std::string where = "line " + std::to_string(line) + ": ";
    if (!sim::sameAction(action, held[i].action))
      fault(where + "the session plays another action than its line");
    if (line <= lastLine || std::size_t(line) > lineCount(script))
      fault(where + "an action out of line order or past the end");
    lastLine = line;
    if ((action.kind == Kind::rpc || action.kind == Kind::death) &&
        (action.bitLength < 0 || std::size_t(action.bitLength) > 8 * action.payload.size()))
      fault(where + "more bits than the payload holds");
    if (action.kind == Kind::death &&
        (action.rpcId != deathMessageRpc || action.payload.size() != deathMessageBytes ||
         action.bitLength != deathMessageBits))
      fault(where + "a death that is not a whole death message");
    if ((action.kind == Kind::player || action.kind == Kind::type) &&
        action.text.find('\0') != std::string::npos)
      fault(where + "a NUL in a name or typed line, which the host's string would cut");
    if (action.kind == Kind::frame && (action.frames < 1 || action.frames > sim::maxFramesAtOnce))
      fault(where + "a frame count out of range");
    if (action.kind == Kind::wait) waited += action.milliseconds;
  }
  if (waited > clockEnd) fault("the waits run past the end of the host's clock");
}

// corvane-sim takes the bytes in pieces as it reads them; the piece size comes from the input itself.
void checkPieces(const std::string& script, bool whole, const std::string& wholeError) {
  const std::size_t piece = script.empty() ? 1 : 1 + static_cast<unsigned char>(script[0]) % 61;
  sim::SessionInput input(sourceName);
  bool taken = true;
  for (std::size_t at = 0; taken && at < script.size(); at += piece)
    taken = input.take(script.data() + at, std::min(piece, script.size() - at));
  taken = taken && input.finish();
  if (taken != whole)
    fault(whole ? "read in pieces, a good script is refused" : "read in pieces, a bad script passes",
          taken ? wholeError : input.error());
  if (!whole && input.error() != wholeError)
    fault("read in pieces, the error differs: " + input.error(), wholeError);
  if (whole && !sim::playsTheLinesOf(input.release(), script))
    fault("read in pieces, the session plays other actions than its lines hold");
}

bool cheapToPlay(const std::vector<sim::Action>& actions) {
  int64_t frames = 0;
  for (const sim::Action& action : actions)
    if (action.kind == sim::Action::Kind::frame) frames += action.frames;
  return frames <= framesWorthPlaying;
}

std::string playOne(fuzz::PluginDriver& driver, const sim::Action& action) {
  using Kind = sim::Action::Kind;
  switch (action.kind) {
    case Kind::player:
      return driver.setPlayer(action.playerId, action.text, action.color);
    case Kind::leave:
      return driver.removePlayer(action.playerId);
    case Kind::local:
      return driver.setLocalPlayer(action.playerId);
    case Kind::frame:
      return driver.runFrames(action.frames);
    case Kind::death:
    case Kind::rpc:
      return driver.deliverRpc(action.rpcId, action.payload, action.bitLength);
    case Kind::type:
      return driver.typeLine(action.text);
    case Kind::game:
    case Kind::samp:
    case Kind::start:
    case Kind::wait:
      sim::playAction(action);
      return fuzz::storeBreach(driver.ledger());
  }
  return "an action of no known kind";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string differs = fuzz::checkRealStartUp();
  if (!differs.empty()) fault(differs);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<sim::Action> actions;
  std::string error;
  const bool whole = sim::parseSession(script, sourceName, actions, error);
  checkPieces(script, whole, error);
  if (!whole) {
    checkRefusal(script, actions, error);
    return 0;
  }
  const std::vector<sim::NumberedAction> held = sim::actionsOfLines(script);
  checkActions(script, actions, held);
  if (!cheapToPlay(actions)) return 0;

  // The plug-in has started before the script plays: its start-up runs once in a process.
  fuzz::PluginDriver driver;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const std::string breach = playOne(driver, actions[i]);
    if (!breach.empty()) fault("line " + std::to_string(held[i].line) + ": " + breach);
  }
  return 0;
}

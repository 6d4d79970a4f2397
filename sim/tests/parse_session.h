// A whole script read as corvane-sim reads the built-in demo, and its actions as it plays them, for the
// tests and the fuzz target; beside them, what the script's lines hold, read apart from the session.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "input.h"
#include "line_splitter.h"
#include "session.h"

namespace sim {

// The actions a session plays.
inline std::vector<Action> actionsOf(const Session& session) {
  std::vector<Action> actions;
  session.forEachAction([&actions](const Action& action) {
    actions.push_back(action);
    return true;
  });
  return actions;
}

// On the first bad line, false with `error` set to "SOURCE:LINE: message", and no actions.
inline bool parseSession(const std::string& script, const std::string& sourceName,
                         std::vector<Action>& actions, std::string& error) {
  actions.clear();
  Session session;
  if (!checkSession(sourceName, script, session, error)) return false;
  actions = actionsOf(session);
  return true;
}

struct NumberedAction {
  int line;  // as the line splitter numbers it
  Action action;
};

// What a good script's lines hold, each line as a line splitter gives it, read without a session: the
// actions that a session of the script plays, in this order.
inline std::vector<NumberedAction> actionsOfLines(const std::string& script) {
  LineSplitter lines("s.session", Reading::script);
  std::vector<NumberedAction> found;
  auto note = [&lines, &found] {
    if (!lines.hasLine()) return;
    if (const std::optional<Action> action = actionOfCheckedLine(lines.line().text))
      found.push_back({lines.line().number, *action});
  };
  for (std::size_t at = 0; at < script.size() && !lines.stopped();) {
    at += lines.take(script.data() + at, script.size() - at);
    note();
  }
  lines.finish();
  note();
  return found;
}

// Whether two actions are the same, field by field.
inline bool sameAction(const Action& a, const Action& b) {
  auto fields = [](const Action& action) {
    return std::tie(action.kind, action.playerId, action.text, action.color, action.gameState,
                    action.clientInitialized, action.frames, action.milliseconds, action.rpcId,
                    action.payload, action.bitLength);
  };
  return fields(a) == fields(b);
}

// Whether `session` plays the actions of `script`'s lines, and no others.
inline bool playsTheLinesOf(const Session& session, const std::string& script) {
  const std::vector<Action> played = actionsOf(session);
  const std::vector<NumberedAction> held = actionsOfLines(script);
  if (played.size() != held.size()) return false;
  for (std::size_t i = 0; i < played.size(); ++i)
    if (!sameAction(played[i], held[i].action)) return false;
  return true;
}

}  // namespace sim

// A whole script read as corvane-sim reads the built-in demo, and its actions as it plays them, for the
// tests and the fuzz target.
#pragma once

#include <string>
#include <vector>

#include "input.h"
#include "session.h"

namespace sim {

// On the first bad line, false with `error` set to "SOURCE:LINE: message", and no actions.
inline bool parseSession(const std::string& script, const std::string& sourceName,
                         std::vector<Action>& actions, std::string& error) {
  actions.clear();
  Session session;
  if (!checkSession(sourceName, script, session, error)) return false;
  session.forEachAction([&actions](const Action& action) {
    actions.push_back(action);
    return true;
  });
  return true;
}

}  // namespace sim

// What Tab offers in live play: the action words and live play's own for a line's first word, the fixed
// words that an action's usage names after it ("on" and "off" after "samp"), and the player's chat
// commands after "type /".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sim {

struct Completion {
  std::size_t wordStart = 0;            // where the word being completed starts in the line
  std::vector<std::string> candidates;  // whole words to put there, in a fixed order
};

// The completions of the word that ends at the end of `beforeCursor`, the line up to the cursor. No
// candidate where nothing is completed: inside a typed chat line or a comment, or where an action
// takes a value.
Completion completeLine(const std::string& beforeCursor);

// The longest start that every candidate shares; empty when there are none.
std::string sharedStart(const std::vector<std::string>& candidates);

}  // namespace sim

#include "completion.h"

#include <algorithm>

#include "protocol.h"
#include "session.h"

namespace sim {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool startsWith(const std::string& word, const std::string& start, bool ignoreCase) {
  if (start.size() > word.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (ignoreCase ? asciiLower(word[i]) != asciiLower(start[i]) : word[i] != start[i]) return false;
  }
  return true;
}

}  // namespace

Completion completeLine(const std::string& beforeCursor) {
  Completion completion;
  std::size_t at = 0;
  while (at < beforeCursor.size() && isBlank(beforeCursor[at])) ++at;
  const std::size_t firstWord = at;
  while (at < beforeCursor.size() && !isBlank(beforeCursor[at])) ++at;
  if (at == beforeCursor.size()) {
    // Action words are matched as a script matches them, letter case and all.
    completion.wordStart = firstWord;
    const std::string typed = beforeCursor.substr(firstWord);
    for (const ActionWord& action : actionWords)
      if (startsWith(action.word, typed, false)) completion.candidates.push_back(action.word);
    if (startsWith(helpWord, typed, false)) completion.candidates.push_back(helpWord);
    return completion;
  }
  // The commands are typed as the text of a chat line, which an action takes as the rest of its line.
  const ActionWord* const action =
      findActionWord(std::string_view(beforeCursor).substr(firstWord, at - firstWord));
  if (action == nullptr || action->takes != Takes::restOfLine) return completion;
  while (at < beforeCursor.size() && isBlank(beforeCursor[at])) ++at;
  const std::size_t textStart = at;
  if (textStart < beforeCursor.size() && beforeCursor[textStart] != '/') return completion;
  const std::string typed = beforeCursor.substr(textStart);
  if (std::any_of(typed.begin(), typed.end(), isBlank)) return completion;  // the command's parameters
  completion.wordStart = textStart;
  // As the plug-in registers them; it matches them whatever their letter case.
  for (const char* name : chatCommandNames) {
    const std::string command = std::string("/") + name;
    if (startsWith(command, typed, true)) completion.candidates.push_back(command);
  }
  return completion;
}

std::string sharedStart(const std::vector<std::string>& candidates) {
  if (candidates.empty()) return "";
  std::string shared = candidates[0];
  for (const std::string& candidate : candidates) {
    std::size_t length = 0;
    while (length < shared.size() && length < candidate.size() && shared[length] == candidate[length])
      ++length;
    shared.resize(length);
  }
  return shared;
}

}  // namespace sim

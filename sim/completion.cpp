#include "completion.h"

#include <algorithm>
#include <string_view>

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

// The fixed words that an action's usage, the language's own account of its line, offers as its word
// `position` (1 the first after the action word): those in lower case, each choice between "|" as in
// "samp on|off"; a word in capitals stands for a value, as STATE in "game none|STATE".
std::vector<std::string> fixedWordsAt(const ActionWord& action, std::size_t position) {
  const std::string_view usage = action.usage;
  std::size_t at = 0;
  for (std::size_t word = 0; word < position && at != std::string_view::npos; ++word) {
    at = usage.find(' ', at);
    if (at != std::string_view::npos) ++at;
  }
  std::vector<std::string> words;
  if (at == std::string_view::npos) return words;
  const std::string_view choices = usage.substr(at, usage.find(' ', at) - at);
  for (std::size_t start = 0; start <= choices.size();) {
    std::size_t end = choices.find('|', start);
    if (end == std::string_view::npos) end = choices.size();
    const std::string_view choice = choices.substr(start, end - start);
    if (!choice.empty() &&
        std::all_of(choice.begin(), choice.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      words.emplace_back(choice);
    start = end + 1;
  }
  return words;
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
  const ActionWord* const action =
      findActionWord(std::string_view(beforeCursor).substr(firstWord, at - firstWord));
  if (action == nullptr || beforeCursor.find('#') != std::string::npos) return completion;
  if (action->takes == Takes::words) {
    // The word being typed is the last, and the words before it say which of the usage's it is.
    std::size_t position = 0, wordStart = at;
    while (at < beforeCursor.size()) {
      while (at < beforeCursor.size() && isBlank(beforeCursor[at])) ++at;
      wordStart = at;
      ++position;
      while (at < beforeCursor.size() && !isBlank(beforeCursor[at])) ++at;
    }
    completion.wordStart = wordStart;
    const std::string typed = beforeCursor.substr(wordStart);
    for (const std::string& word : fixedWordsAt(*action, position))
      if (startsWith(word, typed, false)) completion.candidates.push_back(word);
    return completion;
  }
  // The commands are typed as the text of a chat line, which an action takes as the rest of its line.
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

#include "live_play.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "line_splitter.h"
#include "live_source.h"
#include "output.h"
#include "platform.h"
#include "play.h"
#include "protocol.h"
#include "simhost.h"

#if defined(CORVANE_LINE_EDITOR)
#include "line_editor.h"
#endif

namespace sim {

namespace {

// What `help` prints: the usage of every action, and beside the one that takes a chat line as the rest
// of its line, the commands it can run, as the plug-in registers them (and as Tab completes them).
std::string actionsHelp() {
  std::string typedCommands = "the commands:";
  for (const char* name : chatCommandNames) typedCommands += std::string(" /") + name;
  constexpr std::size_t width = 80;  // a terminal's usual width
  const std::string indent = "  ", gap = "   ";
  std::string help = "Actions, one a line, as in a session script:\n", line;
  for (const ActionWord& action : actionWords) {
    std::string usage = action.usage;
    if (action.takes == Takes::restOfLine) usage += gap + typedCommands;
    if (!line.empty() && line.size() + gap.size() + usage.size() > width) {
      help += line + "\n";
      line.clear();
    }
    line += (line.empty() ? indent : gap) + usage;
  }
  return help + line + "\n";
}

// Whether a line starts with live play's own word, and so asks for the help: the word alone, blanks and a
// comment aside, as a script's words are, or with words it does not take.
enum class HelpAsked { no, alone, withWords };
HelpAsked helpAsked(const std::string& line) {
  const std::vector<std::string> words = lineWords(line);
  if (words.empty() || words[0] != helpWord) return HelpAsked::no;
  return words.size() == 1 ? HelpAsked::alone : HelpAsked::withWords;
}

// The prompt and the editing go to the terminal, so that standard output sent to a program holds its
// records alone. No terminal to read from, no prompt: a program is driving.
std::FILE* promptStream() {
  if (!isTerminal(stdin)) return nullptr;
  if (isTerminal(stdout)) return stdout;
  if (isTerminal(stderr)) return stderr;
  return nullptr;
}

// Lines as a pipe, a file or a console gives them, read as they come, with the prompt before each line
// at a console.
class PlainLines : public LiveSource {
 public:
  explicit PlainLines(std::FILE* prompt) : prompt(prompt) {}

  bool readLine(LineSplitter& lines, int& readError) override {
    if (prompt != nullptr) {
      std::fputs(livePrompt().c_str(), prompt);
      std::fflush(prompt);
    }
    do {
      if (next == held) {
        const std::ptrdiff_t got = readStandardInput(piece, sizeof piece);
        if (got < 0) {
          readError = errno != 0 ? errno : EIO;
          return false;
        }
        if (got == 0) {
          lines.finish();
          if (!lines.hasLine()) return endOfInput();
          break;
        }
        next = 0;
        held = std::size_t(got);
      }
      next += lines.take(piece + next, held - next);
    } while (!lines.hasLine());
    return true;
  }

 private:
  bool endOfInput() {
    if (prompt != nullptr) std::fputs("\n", prompt);  // the shell's next prompt on a line of its own
    return false;
  }

  std::FILE* prompt;
  // What was read and not yet taken: a pipe may hold many lines.
  char piece[4096];
  std::size_t next = 0, held = 0;
};

LiveEnd playLines(LiveSource& source, Reading reading, const LivePlay& live, const std::string& help) {
  const std::string sourceName{standardInputSource};
  LineSplitter lines(sourceName, reading);
  ScriptReader reader(sourceName);
  std::string error;
  std::optional<Action> action;
  int readError = 0;
  auto answered = [&live](int line, const std::string& lineError) {
    return !live.answer || live.answer(line, lineError);
  };
  // A refused line is said on standard error, then answered.
  auto refused = [&answered](int line, const std::string& lineError) {
    sayOnStandardError(lineError + "\n");
    return answered(line, lineError);
  };
  while (source.readLine(lines, readError)) {
    const Line& line = lines.line();
    if (!line.error.empty()) {
      if (!refused(line.number, line.error)) return LiveEnd::outputFailed;
      if (lines.stopped()) return LiveEnd::inputFailed;
      continue;
    }
    // Live play's own word, which a script does not know.
    const HelpAsked asked = helpAsked(line.text);
    if (asked == HelpAsked::alone) {
      if (!live.note(help)) return LiveEnd::outputFailed;
    } else if (asked == HelpAsked::withWords) {
      if (!refused(line.number,
                   errorInLine(sourceName, line.number, std::string(helpWord) + " takes no words")))
        return LiveEnd::outputFailed;
      continue;
    } else if (!reader.readLine(line.text, line.number, action, error)) {
      if (!refused(line.number, error)) return LiveEnd::outputFailed;
      continue;
    } else if (action && !live.play(*action)) {
      return LiveEnd::outputFailed;
    }
    if (!answered(line.number, "")) return LiveEnd::outputFailed;
  }
  if (readError != 0) {
    sayOnStandardError(std::string("corvane-sim: cannot read standard input: ") + std::strerror(readError) +
                       "\n");
    return LiveEnd::inputFailed;
  }
  return LiveEnd::inputEnded;
}

}  // namespace

std::string livePrompt() { return clockStamp(simhost::clockNow()) + "> "; }

LiveEnd playLive(const LivePlay& live) {
  std::FILE* const prompt = promptStream();
#if defined(CORVANE_LINE_EDITOR)
  if (prompt != nullptr) {
    const std::unique_ptr<LiveSource> editor = openLineEditor(prompt);
    return playLines(*editor, Reading::person, live,
                     actionsHelp() + "Tab completes an action, and a command after \"type /\". " +
                         howToEndAtTheTerminal());
  }
#endif
  PlainLines lines(prompt);
  const char* const howToEnd =
      prompt != nullptr ? howToEndAtTheTerminal() : "The end of the input ends the session.\n";
  // Fed by a program, a line that never ends (/dev/zero, a runaway program) stops the reading; a
  // person at a console is told, and goes on with the next line.
  return playLines(lines, prompt != nullptr ? Reading::person : Reading::program, live,
                   actionsHelp() + howToEnd);
}

}  // namespace sim

#include "interactive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "completion.h"
#include "input.h"
#include "output.h"
#include "play.h"
#include "simhost.h"

#if defined(CORVANE_LINE_EDITOR)
#include <histedit.h>
#include <langinfo.h>

#include <clocale>
#endif

namespace sim {

namespace {

const char* const sourceName = "<stdin>";

const char* const actionsHelp =
    "Actions, one a line, as in a session script:\n"
    "  player ID NAME [COLOR]   leave ID   local ID   game none|STATE   samp on|off\n"
    "  start   frame [N]   wait MS   death KILLER VICTIM [REASON]   rpc ID HEX [BITS]\n"
    "  type TEXT...   the commands: /Tk /Clearrr /Topkillers /Topdeaths /Mykills /Mydeaths\n";

// The prompt and the editing go to the terminal, so that standard output sent to a program holds its
// records alone. No terminal to read from, no prompt: a program is driving.
std::FILE* promptStream() {
  if (!isTerminal(stdin)) return nullptr;
  if (isTerminal(stdout)) return stdout;
  if (isTerminal(stderr)) return stderr;
  return nullptr;
}

// The clock as the records show it, and nothing else: the prompt never holds what was typed.
std::string promptText() { return clockStamp(simhost::clockNow()) + "> "; }

// Lines as a pipe or a file gives them, with a script file's line ends: a byte order mark at the start
// is skipped and a carriage return before a line feed is part of the line end. At a terminal without
// a line editor, the prompt comes before each line.
class PlainLines {
 public:
  explicit PlainLines(std::FILE* prompt) : prompt(prompt) {}

  // False at the end of the input, or when it cannot be read: then `readError` is set, or
  // `refusal` when reading must stop on a line that no session holds.
  bool next(std::string& line) {
    if (prompt != nullptr) {
      std::fputs(promptText().c_str(), prompt);
      std::fflush(prompt);
    }
    line.clear();
    int c;
    // A line that never ends (/dev/zero, a runaway program) must not take the machine's memory.
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
      if (c == '\0') return refuse("the line holds a NUL byte");
      if (line.size() == maxLineBytes) return refuse(lineTooLong());
      line += char(c);
    }
    if (c == EOF) {
      if (std::ferror(stdin)) {
        readError = errno != 0 ? errno : EIO;
        return false;
      }
      if (line.empty()) return endOfInput();
    }
    trimScriptLine(line, first);
    first = false;
#if defined(_WIN32)
    // Standard input is read in binary, so at the console Ctrl-Z comes as a byte: alone on its line it
    // is the console's end of input.
    if (line == "\x1A" && isTerminal(stdin)) return endOfInput();
#endif
    return true;
  }

  int readError = 0;
  std::string refusal;  // why reading stopped inside the next line

 private:
  bool refuse(const std::string& message) {
    refusal = message;
    return false;
  }

  bool endOfInput() {
    if (prompt != nullptr) std::fputs("\n", prompt);  // the shell's next prompt on a line of its own
    return false;
  }

  std::FILE* prompt;
  bool first = true;
};

#if defined(CORVANE_LINE_EDITOR)

// libedit's line editor at the terminal: the prompt, editing, a history of what was typed, and Tab.
class EditedLines {
 public:
  explicit EditedLines(std::FILE* terminal) : terminal(terminal) {
    useUtf8();
    pastLines = history_init();
    history(pastLines, &event, H_SETSIZE, historySize);
    history(pastLines, &event, H_SETUNIQUE, 1);
    editor = el_init("corvane-sim", stdin, terminal, stderr);
    el_set(editor, EL_EDITOR, "emacs");
    // The terminal is given back as it was when a signal ends the program.
    el_set(editor, EL_SIGNAL, 1);
    el_set(editor, EL_PROMPT, &EditedLines::prompt);
    el_set(editor, EL_HIST, history, pastLines);
    // The wide form keeps these strings as they are: the narrow one copies them and never frees the copies.
    el_wset(editor, EL_ADDFN, L"corvane-complete", L"complete an action or a command",
            &EditedLines::complete);
    el_set(editor, EL_BIND, "^I", "corvane-complete", static_cast<const char*>(nullptr));
    el_source(editor, nullptr);  // the user's own ~/.editrc, after ours
  }
  ~EditedLines() {
    el_end(editor);
    history_end(pastLines);
  }
  EditedLines(const EditedLines&) = delete;
  EditedLines& operator=(const EditedLines&) = delete;

  bool next(std::string& line) {
    int length = 0;
    const char* got = nullptr;
    do {
      errno = 0;
      got = el_gets(editor, &length);
    } while (got == nullptr && length < 0 && errno == EINTR);
    if (got == nullptr || length <= 0) {
      if (length < 0) {
        readError = errno != 0 ? errno : EIO;
      } else {
        std::fputs("\n", terminal);  // the shell's next prompt on a line of its own
        std::fflush(terminal);
      }
      return false;
    }
    line.assign(got, std::size_t(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) history(pastLines, &event, H_ENTER, line.c_str());
    return true;
  }

  int readError = 0;
  std::string refusal;  // never: what is typed at a terminal is bounded by the typing

 private:
  static constexpr int historySize = 1000;

  // The editor reads and shows UTF-8 whatever the environment's locale, as the script is UTF-8.
  static void useUtf8() {
    const char* locale = std::setlocale(LC_CTYPE, "");
    if (locale != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }

  static char* prompt(EditLine*) {
    static char text[32];
    std::snprintf(text, sizeof text, "%s", promptText().c_str());
    return text;
  }

  // One candidate is put in whole, with a space after it; several put in what they share, or are
  // listed below the line when they share no more than is typed.
  static unsigned char complete(EditLine* editor, int) {
    const LineInfo* line = el_line(editor);
    const Completion completion = completeLine(std::string(line->buffer, line->cursor));
    if (completion.candidates.empty()) return CC_REFRESH_BEEP;
    // Every candidate is ASCII and starts with what is typed, so bytes count as the editor's letters.
    const int typed = int(line->cursor - line->buffer) - int(completion.wordStart);
    if (completion.candidates.size() == 1) {
      el_deletestr(editor, typed);
      el_insertstr(editor, (completion.candidates[0] + " ").c_str());
      return CC_REFRESH;
    }
    const std::string shared = sharedStart(completion.candidates);
    if (int(shared.size()) > typed) {
      el_deletestr(editor, typed);
      el_insertstr(editor, shared.c_str());
      return CC_REFRESH;
    }
    std::FILE* terminal = nullptr;
    el_get(editor, EL_GETFP, 1, &terminal);
    std::string listed = "\n";
    for (const std::string& candidate : completion.candidates) listed += candidate + "  ";
    listed += "\n";
    std::fputs(listed.c_str(), terminal);
    return CC_REDISPLAY;
  }

  std::FILE* terminal;
  History* pastLines = nullptr;  // what was typed, for the arrow keys
  HistEvent event{};
  EditLine* editor = nullptr;
};

#endif

template <typename Lines>
LiveEnd playLines(Lines& lines, const LivePlay& live, const std::string& help) {
  ScriptReader reader(sourceName);
  std::string line, error;
  std::optional<Action> action;
  while (lines.next(line)) {
    if (holdsOnlyWord(line, helpWord)) {
      reader.readLine("", action, error);  // not of the script language, but its line counts
      if (!live.note(help)) return LiveEnd::outputFailed;
      continue;
    }
    if (!reader.readLine(line, action, error)) {
      std::fputs((error + "\n").c_str(), stderr);
      continue;
    }
    if (action && !live.play(*action)) return LiveEnd::outputFailed;
  }
  if (!lines.refusal.empty()) {
    std::fputs((reader.errorInNextLine(lines.refusal) + "\n").c_str(), stderr);
    return LiveEnd::inputFailed;
  }
  if (lines.readError != 0) {
    std::fprintf(stderr, "corvane-sim: cannot read standard input: %s\n", std::strerror(lines.readError));
    return LiveEnd::inputFailed;
  }
  return LiveEnd::inputEnded;
}

}  // namespace

LiveEnd playLive(const LivePlay& live) {
  std::FILE* const prompt = promptStream();
#if defined(CORVANE_LINE_EDITOR)
  if (prompt != nullptr) {
    EditedLines lines(prompt);
    return playLines(
        lines, live,
        std::string(actionsHelp) +
            "Tab completes an action, and a command after \"type /\". Ctrl-D ends the session.\n");
  }
#endif
  PlainLines lines(prompt);
#if defined(_WIN32)
  const char* const howToEnd =
      prompt != nullptr ? "Ctrl-Z and Enter end the session.\n" : "The end of the input ends the session.\n";
#else
  const char* const howToEnd =
      prompt != nullptr ? "Ctrl-D ends the session.\n" : "The end of the input ends the session.\n";
#endif
  return playLines(lines, live, std::string(actionsHelp) + howToEnd);
}

}  // namespace sim

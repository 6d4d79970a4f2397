#include "line_editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "completion.h"
#include "session.h"
#include "terminal_keys.h"
#include "text.h"

namespace sim {

namespace {

// The keys come through readKey, which keeps the checks of piped play: what is not UTF-8 reaches the
// line splitter as it was typed (TerminalKeys), and a line stops growing at the line's bound, the rest
// of it dropped as it comes and the line refused, so that a pasted megabyte costs no more than the
// bound.
class LineEditor : public LiveSource, TerminalKeys::Drawing {
 public:
  explicit LineEditor(std::FILE* terminal) : terminal(terminal), keys(STDIN_FILENO, fileno(terminal), *this) {
    useUtf8();
    pastLines = history_winit();
    history_w(pastLines, &event, H_SETSIZE, historySize);
    history_w(pastLines, &event, H_SETUNIQUE, 1);
    editor = el_init("corvane-sim", stdin, terminal, stderr);
    el_wset(editor, EL_CLIENTDATA, this);
    el_wset(editor, EL_GETCFN, &LineEditor::readKey);
    el_set(editor, EL_EDITOR, "emacs");
    // libedit puts its signal handlers in place as a line starts and the program's back as it ends;
    // the key reader puts its own in place of libedit's at the line's first key, before any signal is
    // let in (TerminalKeys).
    el_set(editor, EL_SIGNAL, 1);
    // Before the user's settings, which bind over these.
    for (const auto& [sequence, function] : sequenceKeys())
      el_set(editor, EL_BIND, asBound(sequence).c_str(), function, static_cast<const char*>(nullptr));
    el_set(editor, EL_PROMPT, &LineEditor::prompt);
    el_wset(editor, EL_HIST, history_w, pastLines);
    // The wide form keeps these strings as they are: the narrow one copies them and never frees the copies.
    el_wset(editor, EL_ADDFN, L"corvane-complete", L"complete an action or a command", &LineEditor::complete);
    el_set(editor, EL_BIND, "^I", "corvane-complete", static_cast<const char*>(nullptr));
    el_source(editor, nullptr);  // the user's own ~/.editrc, after ours
  }
  ~LineEditor() override {
    el_end(editor);
    history_wend(pastLines);
  }
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  bool readLine(LineSplitter& lines, int& readError) override {
    const TerminalKeys::LineRead reading(keys);
    splitter = &lines;
    keyPastBound = 0;
    typed = {};
    int length = 0;
    errno = 0;
    const wchar_t* got = el_wgets(editor, &length);
    if (got == nullptr || length <= 0) {
      if (length < 0) {
        readError = errno != 0 ? errno : EIO;
      } else {
        std::fputs("\n", terminal);  // the shell's next prompt on a line of its own
        std::fflush(terminal);
      }
      return false;
    }
    const wchar_t* end = got + length;
    if (end[-1] == L'\n') --end;
    // A line cut at its bound goes to the splitter with the key that would have passed it, which
    // refuses it; so does a line that editing made too long (a yank, a line from the history).
    std::string line = bytesOfKeys(got, end);
    if (keyPastBound != 0) line += bytesOfKeys(&keyPastBound, &keyPastBound + 1);
    lines.takeLine(line);
    if (lines.line().error.empty() && !std::all_of(line.begin(), line.end(), isBlank))
      history_w(pastLines, &event, H_ENTER, std::wstring(got, end).c_str());
    return true;
  }

 private:
  static constexpr int historySize = 1000;

  // The editor reads and shows UTF-8 whatever the environment's locale, as the script is UTF-8.
  static void useUtf8() {
    const char* locale = std::setlocale(LC_CTYPE, "");
    if (locale != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }

  // A key's sequence as libedit's bind reads it, where "^" starts a control character and "\\" an
  // escape.
  static std::string asBound(const std::string& sequence) {
    std::string bound;
    for (const char c : sequence) {
      if (c == '^' || c == '\\') bound += '\\';
      bound += c;
    }
    return bound;
  }

  static char* prompt(EditLine*) {
    static char text[32];
    std::snprintf(text, sizeof text, "%s", livePrompt().c_str());
    return text;
  }

  // The editor's way in: 1 with a key, 0 at the end of the input, -1 with errno when it cannot be read.
  static int readKey(EditLine* editor, wchar_t* key) {
    LineEditor* lines = nullptr;
    el_wget(editor, EL_CLIENTDATA, &lines);
    return lines->nextKey(*key);
  }

  int nextKey(wchar_t& key) {
    const int got = keys.next(key);
    if (got != 1) return got;
    if (key < 0x20 || key == 0x7F || keys.inSequence()) {
      typed = {};
    } else if (wouldPassBound(key)) {
      keyPastBound = key;
      const int skipped = keys.skipRestOfLine();
      if (skipped != 1) return skipped;
      key = L'\r';  // the line ends where it was cut, and is refused
    }
    return 1;
  }

  // Whether `key`, put in, would make the line longer than a line may be. The line is counted once it
  // is long enough for that, and then again only when a key did more than put in its letter, so that
  // typing or pasting costs the same for each key however long the line is. Only a count of the whole
  // line cuts it, once: the line it leaves goes to the splitter, which would take a line cut short by
  // a count gone stale without a word.
  bool wouldPassBound(wchar_t key) {
    const LineInfoW* line = el_wline(editor);
    const std::size_t letters = std::size_t(line->lastchar - line->buffer);
    const std::size_t cursor = std::size_t(line->cursor - line->buffer);
    const bool counted =
        letters == typed.letters && cursor == typed.cursor && cursor > 0 && line->cursor[-1] == typed.letter;
    if (!counted && !splitter->passesBound((letters + 1) * 4)) {  // no letter is more than 4 bytes
      typed = {};
      return false;
    }
    std::size_t bytes = (counted ? typed.bytes : bytesOfLine(*line)) + bytesOf(key);
    if (counted && splitter->passesBound(bytes)) bytes = bytesOfLine(*line) + bytesOf(key);
    if (splitter->passesBound(bytes)) return true;
    typed = {letters + 1, cursor + 1, key, bytes};
    return false;
  }

  static std::size_t bytesOfLine(const LineInfoW& line) {
    std::size_t bytes = 0;
    for (const wchar_t* letter = line.buffer; letter < line.lastchar; ++letter) bytes += bytesOf(*letter);
    return bytes;
  }

  void ringBell() override {
    std::fputs("\a", terminal);
    std::fflush(terminal);
  }

  // After a resize, while the editor drew or waited or between lines, the terminal may have rewrapped
  // what it drew, and the editor would put the next output over it: the line is drawn again below,
  // in the new width.
  void resized() override {
    el_resize(editor);
    const LineInfoW* line = el_wline(editor);
    if (line->lastchar == line->buffer) return;  // the prompt alone is not rewrapped
    std::fputs("\r\n", terminal);
    el_set(editor, EL_REFRESH);
  }

  void giveTerminalBack() override { el_set(editor, EL_PREP_TERM, 0); }

  // The editor's mode is set anew, not only where libedit thinks it gone: a shell may set its own while
  // the program is stopped.
  void takeTerminalBack(bool drawAgain) override {
    el_set(editor, EL_PREP_TERM, 0);
    el_set(editor, EL_PREP_TERM, 1);
    if (!drawAgain) return;
    el_resize(editor);  // the width may have changed while the program was stopped
    el_set(editor, EL_REFRESH);
  }

  // One candidate is put in whole, with a space after it; several put in what they share, or are
  // listed below the line when they share no more than is typed.
  static unsigned char complete(EditLine* editor, int) {
    const LineInfoW* line = el_wline(editor);
    const std::string beforeCursor = bytesOfKeys(line->buffer, line->cursor);
    const Completion completion = completeLine(beforeCursor);
    if (completion.candidates.empty()) return CC_REFRESH_BEEP;
    // Every candidate is ASCII and starts with what is typed of its word, so that word's letters are
    // its bytes.
    const int typed = int(beforeCursor.size() - completion.wordStart);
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
  HistoryW* pastLines = nullptr;  // what was typed, for the arrow keys
  HistEventW event{};
  EditLine* editor = nullptr;
  TerminalKeys keys;
  LineSplitter* splitter = nullptr;  // the one the line being read goes to
  wchar_t keyPastBound = 0;          // the key that would have taken that line past its bound
  // The line as the last key would leave it had it put in its letter at the cursor, and its bytes.
  struct Typed {
    std::size_t letters = 0, cursor = 0;
    wchar_t letter = 0;
    std::size_t bytes = 0;
  } typed;
};

}  // namespace

std::unique_ptr<LiveSource> openLineEditor(std::FILE* terminal) {
  return std::make_unique<LineEditor>(terminal);
}

}  // namespace sim

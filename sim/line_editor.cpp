#include "line_editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "completion.h"
#include "cp1251.h"
#include "session.h"
#include "text.h"

namespace sim {

namespace {

// The editor holds a line as wide characters. A byte that is not part of UTF-8 stands there as one of
// the low surrogates U+DC80 to U+DCFF, which no UTF-8 decodes to, so that the line comes back byte
// for byte and is refused as the same line piped is.
constexpr wchar_t strayByteBase = 0xDC00;

bool isStrayByte(wchar_t letter) { return letter >= strayByteBase + 0x80 && letter <= strayByteBase + 0xFF; }

std::size_t bytesOf(wchar_t letter) { return isStrayByte(letter) ? 1 : utf8Length(char32_t(letter)); }

std::string bytesOfLetters(const wchar_t* begin, const wchar_t* end) {
  std::string bytes;
  for (const wchar_t* letter = begin; letter < end; ++letter) {
    if (isStrayByte(*letter))
      bytes += char(*letter - strayByteBase);
    else
      appendUtf8(bytes, char32_t(*letter));
  }
  return bytes;
}

// The keys come through readKey, which keeps the checks of piped play: what is not UTF-8 reaches the
// line splitter as it was typed, and a line stops growing at the line's bound, the rest of it dropped
// as it comes and the line refused, so that a pasted megabyte costs no more than the bound.
class LineEditor : public LiveSource {
 public:
  explicit LineEditor(std::FILE* terminal) : terminal(terminal) {
    useUtf8();
    pastLines = history_winit();
    history_w(pastLines, &event, H_SETSIZE, historySize);
    history_w(pastLines, &event, H_SETUNIQUE, 1);
    editor = el_init("corvane-sim", stdin, terminal, stderr);
    el_wset(editor, EL_CLIENTDATA, this);
    el_wset(editor, EL_GETCFN, &LineEditor::readKey);
    el_set(editor, EL_EDITOR, "emacs");
    // The terminal is given back as it was when a signal ends the program.
    el_set(editor, EL_SIGNAL, 1);
    el_set(editor, EL_PROMPT, &LineEditor::prompt);
    el_wset(editor, EL_HIST, history_w, pastLines);
    // The wide form keeps these strings as they are: the narrow one copies them and never frees the copies.
    el_wset(editor, EL_ADDFN, L"corvane-complete", L"complete an action or a command", &LineEditor::complete);
    el_set(editor, EL_BIND, "^I", "corvane-complete", static_cast<const char*>(nullptr));
    el_source(editor, nullptr);  // the user's own ~/.editrc, after ours
    resized();
  }
  ~LineEditor() override {
    el_end(editor);
    history_wend(pastLines);
  }
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  bool readLine(LineSplitter& lines, int& readError) override {
    const ResizesHeld held(resizesLetIn);
    splitter = &lines;
    keyPastBound = 0;
    resizeSignalTaken = false;
    typed = {};
    int length = 0;
    const wchar_t* got = nullptr;
    do {
      errno = 0;
      got = el_wgets(editor, &length);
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
    const wchar_t* end = got + length;
    if (end[-1] == L'\n') --end;
    // A line cut at its bound goes to the splitter with the key that would have passed it, which
    // refuses it; so does a line that editing made too long (a yank, a line from the history).
    std::string line = bytesOfLetters(got, end);
    if (keyPastBound != 0) line += bytesOfLetters(&keyPastBound, &keyPastBound + 1);
    lines.takeLine(line);
    if (lines.line().error.empty() && !std::all_of(line.begin(), line.end(), isBlank))
      history_w(pastLines, &event, H_ENTER, std::wstring(got, end).c_str());
    return true;
  }

 private:
  static constexpr int historySize = 1000;
  static constexpr std::size_t readPiece = 4096;

  // The editor reads and shows UTF-8 whatever the environment's locale, as the script is UTF-8.
  static void useUtf8() {
    const char* locale = std::setlocale(LC_CTYPE, "");
    if (locale != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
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
    takeResizeSignal();
    if (!haveBytes(1)) return endOfKeys();
    const unsigned char lead = static_cast<unsigned char>(pending[taken]);
    std::size_t length = 1;
    key = wchar_t(lead);
    if (lead >= 0x80) {
      // A letter's bytes as far as they go on as one; a byte that starts none stands alone, at once.
      const std::size_t wanted = cp1251::utf8SequenceLength(lead);
      std::size_t seen = 1;
      while (seen < wanted && haveBytes(seen + 1) &&
             cp1251::isUtf8Continuation(static_cast<unsigned char>(pending[taken + seen])))
        ++seen;
      char32_t codePoint = 0;
      length = readUtf8(pending.substr(taken, seen), 0, codePoint);
      if (length != 0) {
        key = wchar_t(codePoint);
      } else {
        length = 1;
        key = strayByteBase + lead;
      }
    }
    taken += length;
    if (key < 0x20 || key == 0x7F) {
      typed = {};
    } else if (wouldPassBound(key)) {
      keyPastBound = key;
      if (!skipRestOfLine()) return endOfKeys();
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

  // Drops what comes up to the end of the line, its Enter too; false when the input ends first.
  bool skipRestOfLine() {
    for (;;) {
      const std::size_t end = pending.find_first_of("\r\n", taken);
      if (end != std::string::npos) {
        taken = end + 1;
        return true;
      }
      taken = pending.size();
      if (!haveBytes(1)) return false;
    }
  }

  // At least `count` bytes not yet taken, read from the terminal as they come; false at the end of
  // the input or when it cannot be read.
  bool haveBytes(std::size_t count) {
    while (pending.size() - taken < count) {
      pending.erase(0, taken);
      taken = 0;
      if (resized()) redrawBelow();
      // A resize held since the width was looked at ends the wait at once, so none is missed.
      pollfd input{STDIN_FILENO, POLLIN, 0};
      if (ppoll(&input, 1, nullptr, &resizesLetIn) < 0) {
        if (errno == EINTR) continue;
        endError = errno;
        return false;
      }
      char piece[readPiece];
      const ssize_t got = read(STDIN_FILENO, piece, sizeof piece);
      if (got > 0) {
        pending.append(piece, std::size_t(got));
      } else if (got == 0 || errno != EINTR) {
        endError = got == 0 ? 0 : errno;
        return false;
      }
    }
    return true;
  }

  // After a resize, while the editor drew or waited or between lines, the terminal may have rewrapped
  // what it drew, and the editor would put the next output over it: the line is drawn again below,
  // in the new width.
  void redrawBelow() {
    el_resize(editor);
    const LineInfoW* line = el_wline(editor);
    if (line->lastchar == line->buffer) return;  // the prompt alone is not rewrapped
    std::fputs("\r\n", terminal);
    el_set(editor, EL_REFRESH);
  }

  // While a line is read, a resize is held back except in the wait for keys, which it ends. Let in
  // anywhere else it would come between looking at the width and waiting, and be missed until the
  // next key; and before the first key it would find libedit's own handler, which resizes the
  // editor inside the signal, where freeing and allocating memory is unsafe.
  class ResizesHeld {
   public:
    explicit ResizesHeld(sigset_t& letIn) {
      sigset_t resizes;
      sigemptyset(&resizes);
      sigaddset(&resizes, SIGWINCH);
      sigprocmask(SIG_BLOCK, &resizes, &before);
      letIn = before;
      sigdelset(&letIn, SIGWINCH);
    }
    ~ResizesHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    ResizesHeld(const ResizesHeld&) = delete;
    ResizesHeld& operator=(const ResizesHeld&) = delete;

   private:
    sigset_t before{};
  };

  // The read loop redraws after a resize, so while the editor reads a line a resize only ends the
  // wait. libedit puts its handlers in place as it starts a line and the ones before back when it
  // ends it, so this is done once a line, from the first key, before the first wait.
  void takeResizeSignal() {
    if (resizeSignalTaken) return;
    struct sigaction interrupt {};
    interrupt.sa_handler = [](int) {};
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;  // the wait ends, and the loop looks at the width
    sigaction(SIGWINCH, &interrupt, nullptr);
    resizeSignalTaken = true;
  }

  // Whether the terminal's width has changed since this was last asked.
  bool resized() {
    winsize size{};
    if (ioctl(fileno(terminal), TIOCGWINSZ, &size) != 0 || size.ws_col == columns) return false;
    columns = size.ws_col;
    return true;
  }

  int endOfKeys() const {
    if (endError == 0) return 0;
    errno = endError;
    return -1;
  }

  // One candidate is put in whole, with a space after it; several put in what they share, or are
  // listed below the line when they share no more than is typed.
  static unsigned char complete(EditLine* editor, int) {
    const LineInfoW* line = el_wline(editor);
    const std::string beforeCursor = bytesOfLetters(line->buffer, line->cursor);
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
  std::string pending;  // read from the terminal, not yet given to the editor from `taken` on
  std::size_t taken = 0;
  int endError = 0;                  // why the terminal gave no more: 0 at its end, or errno
  unsigned short columns = 0;        // the terminal's width, as last seen
  LineSplitter* splitter = nullptr;  // the one the line being read goes to
  wchar_t keyPastBound = 0;          // the key that would have taken that line past its bound
  bool resizeSignalTaken = false;    // from libedit, for the line being read
  sigset_t resizesLetIn{};           // the signal mask of the wait for keys, while a line is read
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

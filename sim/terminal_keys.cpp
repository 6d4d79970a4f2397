#include "terminal_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string_view>
#include <utility>

#include "utf8.h"

namespace sim {

namespace {
constexpr wchar_t strayByteBase = 0xDC00;
constexpr char escape = '\x1B';

// What the signals that end the wait ask for; a signal handler can only leave word.
volatile sig_atomic_t stopAsked = 0, continued = 0, endingSignal = 0;

// The terminal's signals that end the wait for keys, and are held back everywhere else.
constexpr int terminalSignalNumbers[] = {SIGWINCH, SIGTSTP, SIGCONT};

// The terminal opened once more, in a description of the program's own that does not block, so that
// the shell meets no change: what the wait saw may be gone when it is read, as Ctrl-C, Ctrl-\ and
// Ctrl-Z drop what was typed, and a read that blocked would then wait for good with the signals held.
// Where the terminal cannot be opened again, the one given, as it is.
int openedNotBlocking(int input) {
  const char* const name = ttyname(input);
  const int own = name == nullptr ? -1 : open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return own >= 0 ? own : input;
}

sigset_t terminalSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : terminalSignalNumbers) sigaddset(&signals, signal);
  return signals;
}

// The editor's functions for the keys that readline (8.1 on) and Debian's /etc/inputrc bind: the
// arrows, Home, End and Delete as libedit binds them by the terminal type, here whatever it is; Ctrl
// and Alt with Left and Right a word back and forward, and Ctrl-Delete the next word, in the forms
// of xterm, an older xterm, rxvt, and Alt as an Esc before the key.
constexpr std::pair<const char*, const char*> boundKeys[] = {
    {"\x1B[A", "ed-prev-history"},      {"\x1BOA", "ed-prev-history"},
    {"\x1B[B", "ed-next-history"},      {"\x1BOB", "ed-next-history"},
    {"\x1B[C", "ed-next-char"},         {"\x1BOC", "ed-next-char"},
    {"\x1B[D", "ed-prev-char"},         {"\x1BOD", "ed-prev-char"},
    {"\x1B[H", "ed-move-to-beg"},       {"\x1BOH", "ed-move-to-beg"},
    {"\x1B[1~", "ed-move-to-beg"},      {"\x1B[7~", "ed-move-to-beg"},
    {"\x1B[F", "ed-move-to-end"},       {"\x1BOF", "ed-move-to-end"},
    {"\x1B[4~", "ed-move-to-end"},      {"\x1B[8~", "ed-move-to-end"},
    {"\x1B[3~", "ed-delete-next-char"}, {"\x1B[3;5~", "em-delete-next-word"},
    {"\x1B[3^", "em-delete-next-word"}, {"\x1B[1;5D", "ed-prev-word"},
    {"\x1B[1;5C", "em-next-word"},      {"\x1B[1;3D", "ed-prev-word"},
    {"\x1B[1;3C", "em-next-word"},      {"\x1B[5D", "ed-prev-word"},
    {"\x1B[5C", "em-next-word"},        {"\x1BOd", "ed-prev-word"},
    {"\x1BOc", "em-next-word"},         {"\x1B\x1B[D", "ed-prev-word"},
    {"\x1B\x1B[C", "em-next-word"},
};
}  // namespace

const std::map<std::string, const char*, std::less<>>& sequenceKeys() {
  static const std::map<std::string, const char*, std::less<>> keys = [] {
    std::map<std::string, const char*, std::less<>> all(std::begin(boundKeys), std::end(boundKeys));
    const auto unbound = [&all](const std::string& sequence) { all.emplace(sequence, "ed-unassigned"); };
    const std::string csi = "\x1B[", ss3 = "\x1BO";
    // The keys of a letter (the arrows, End, Home, F1 to F4), bare and with Shift, Alt and Ctrl as
    // xterm's parameter 2 to 8 says them, or an older xterm's lone one.
    for (const char letter : std::string("ABCDFHPQRS")) {
      unbound(csi + letter);
      unbound(ss3 + letter);
      for (char modifiers = '2'; modifiers <= '8'; ++modifiers) {
        unbound(csi + "1;" + modifiers + letter);
        unbound(csi + modifiers + letter);
      }
    }
    // The keys of a number: Home, Insert, Delete, End, PageUp, PageDown and F1 to F20, bare, with
    // xterm's modifiers, and with rxvt's Shift, Ctrl and both.
    for (const int key : {1,  2,  3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 17,
                          18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34}) {
      const std::string number = csi + std::to_string(key);
      for (const char final : std::string("~$^@")) unbound(number + final);
      for (char modifiers = '2'; modifiers <= '8'; ++modifiers) unbound(number + ";" + modifiers + "~");
    }
    for (const char letter : std::string("abcd")) {  // rxvt's arrows with Shift, and with Ctrl
      unbound(csi + letter);
      unbound(ss3 + letter);
    }
    for (const char letter : std::string("ABCDE"))
      unbound(csi + "[" + letter);  // the Linux console's F1 to F5
    return all;
  }();
  return keys;
}

bool isStrayByte(wchar_t key) { return key >= strayByteBase + 0x80 && key <= strayByteBase + 0xFF; }

std::size_t bytesOf(wchar_t key) { return isStrayByte(key) ? 1 : utf8::encodedLength(char32_t(key)); }

std::string bytesOfKeys(const wchar_t* begin, const wchar_t* end) {
  std::string bytes;
  for (const wchar_t* key = begin; key < end; ++key) {
    if (isStrayByte(*key))
      bytes += char(*key - strayByteBase);
    else
      utf8::append(bytes, char32_t(*key));
  }
  return bytes;
}

TerminalKeys::TerminalKeys(int input, int terminal, Drawing& drawing)
    : input(input), terminal(terminal), readable(openedNotBlocking(input)), drawing(drawing) {
  resized();
}

TerminalKeys::~TerminalKeys() {
  if (readable != input) close(readable);
}

TerminalKeys::LineRead::LineRead(TerminalKeys& keys) {
  sigset_t held = terminalSignals();
  for (const int signal : endingSignals) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &before);
  // The ending signals are let in as the program was started: one a parent left blocked stays so.
  keys.letIn = before;
  for (const int signal : terminalSignalNumbers) sigdelset(&keys.letIn, signal);
  // Asked before libedit puts its own handlers in place, at the line's start.
  struct sigaction stop {};
  keys.stopIgnored = sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler == SIG_IGN;
  for (std::size_t i = 0; i < std::size(endingSignals); ++i)
    sigaction(endingSignals[i], nullptr, &keys.endingBefore[i]);
  keys.signalsTaken = false;
  stopAsked = continued = endingSignal = 0;
}

TerminalKeys::LineRead::~LineRead() { sigprocmask(SIG_SETMASK, &before, nullptr); }

int TerminalKeys::next(wchar_t& key) {
  takeSignals();
  tailOfSequence = sequenceLeft == 1;
  if (sequenceLeft > 0) {  // all of it has come, and it is ASCII
    --sequenceLeft;
    key = wchar_t(pending[taken++]);
    return 1;
  }
  for (;;) {
    if (!haveBytes(1)) return endOfKeys();
    if (pending[taken] != escape) break;
    // Given to the editor whole or not at all: it would put in the line what follows the first byte
    // of a sequence it does not bind.
    const std::size_t length = sequenceLength();
    if (length == 0 && pending[taken] == escape) break;  // an Esc of its own, as before a letter for Meta
    if (length > 0 && sequenceKeys().count(std::string_view(pending).substr(taken, length)) != 0) {
      sequenceLeft = length - 1;
      key = wchar_t(escape);
      ++taken;
      return 1;
    }
    taken += length;
    drawing.ringBell();
  }
  const unsigned char lead = static_cast<unsigned char>(pending[taken]);
  std::size_t length = 1;
  key = wchar_t(lead);
  if (lead >= 0x80) {
    // A letter's bytes as far as they go on as one; a byte that starts none stands alone, at once.
    const std::size_t wanted = utf8::sequenceLength(lead);
    std::size_t seen = 1;
    while (seen < wanted && haveBytes(seen + 1) &&
           utf8::isContinuation(static_cast<unsigned char>(pending[taken + seen])))
      ++seen;
    char32_t codePoint = 0;
    length = utf8::decode(std::string_view(pending).substr(taken, seen), 0, codePoint);
    if (length != 0) {
      key = wchar_t(codePoint);
    } else {
      length = 1;
      key = strayByteBase + lead;
    }
  }
  taken += length;
  return 1;
}

int TerminalKeys::skipRestOfLine() {
  sequenceLeft = 0;
  for (;;) {
    const std::size_t end = pending.find_first_of("\r\n", taken);
    if (end != std::string::npos) {
      taken = end + 1;
      return 1;
    }
    taken = pending.size();
    if (!haveBytes(1)) return endOfKeys();
  }
}

// The length of the escape sequence at `taken`, an Esc, once all of it has come: CSI or SS3 ("[" or
// "O"), its parameter and intermediate bytes and its final byte, or "[[" and a letter (the Linux
// console's function keys), with Alt as one more Esc before it. 0 when no sequence starts there. A
// byte that cannot go on a sequence ends it before that byte, which is a key of its own; one longer
// than any key is dropped as it comes, up to its end, so that it costs no memory: the length is then
// that of what is left of it, from `taken` on.
std::size_t TerminalKeys::sequenceLength() {
  std::size_t at = 1;
  if (!haveBytes(at + 1)) return 0;
  if (pending[taken + at] == escape && (++at, !haveBytes(at + 1))) return 0;
  const char introducer = pending[taken + at];
  if (introducer != '[' && introducer != 'O') return 0;
  const std::size_t parameters = ++at;
  for (;;) {
    if (!haveBytes(at + 1)) return 0;
    const unsigned char byte = static_cast<unsigned char>(pending[taken + at]);
    if (byte >= 0x40 && byte <= 0x7E) {  // the final byte
      ++at;
      const bool consoleKey = introducer == '[' && byte == '[' && at == parameters + 1;
      if (consoleKey && !haveBytes(at + 1)) return 0;
      return consoleKey ? at + 1 : at;
    }
    if (byte < 0x20 || byte > 0x3F) return at;
    if (++at > longestSequence) {
      taken += at;  // what is left is no key either
      at = 0;
    }
  }
}

// At least `count` bytes not yet taken, read from the terminal as they come; false at the end of the
// input or when it cannot be read.
bool TerminalKeys::haveBytes(std::size_t count) {
  while (pending.size() - taken < count) {
    pending.erase(0, taken);
    taken = 0;
    if (endingSignal != 0) end();
    if (stopAsked != 0) stop();
    const bool wider = resized();
    // Continued in the background (by bg, or kill -CONT), the program leaves the terminal to the
    // shell: it waits for the continue that comes with the terminal (fg), and draws again once then,
    // however many continues came.
    const bool behind = continued != 0 && !inTheForeground();
    if (continued != 0 && !behind) {
      continued = 0;
      drawing.takeTerminalBack(true);
    } else if (wider && !behind) {
      drawing.resized();
    }
    // A signal held since the words and the width were looked at ends the wait at once, so none is
    // missed. Behind, the wait is for a signal alone.
    pollfd keys{behind ? -1 : readable, POLLIN, 0};
    if (ppoll(&keys, 1, nullptr, &letIn) < 0) {
      if (errno == EINTR) continue;
      endError = errno;
      return false;
    }
    char piece[readPiece];
    const ssize_t got = read(readable, piece, sizeof piece);
    if (got > 0) {
      pending.append(piece, std::size_t(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      endError = got == 0 ? 0 : errno;
      return false;
    }
  }
  return true;
}

// The read loop redraws after a resize, and stops and goes on itself, so while the editor reads a
// line these signals only leave word and end the wait. libedit puts its handlers in place as it starts
// a line and the ones before back when it ends it, so this is done once a line, from the first key,
// before the first wait.
void TerminalKeys::takeSignals() {
  if (signalsTaken) return;
  struct sigaction taken {};
  sigemptyset(&taken.sa_mask);
  taken.sa_flags = 0;  // the wait ends, and the loop looks
  taken.sa_handler = [](int) {};
  sigaction(SIGWINCH, &taken, nullptr);
  taken.sa_handler = stopIgnored ? SIG_IGN : [](int) { stopAsked = 1; };
  sigaction(SIGTSTP, &taken, nullptr);
  taken.sa_handler = [](int) { continued = 1; };
  sigaction(SIGCONT, &taken, nullptr);
  for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
    const bool ignored = endingBefore[i].sa_handler == SIG_IGN;
    taken.sa_handler = ignored ? SIG_IGN : [](int signal) { endingSignal = signal; };
    sigaction(endingSignals[i], &taken, nullptr);
  }
  signalsTaken = true;
}

// Stops as a program stops at Ctrl-Z, the terminal given back first, until the shell continues it.
// The continue comes while it is let in, and the loop draws the line again; in a process group that
// no shell controls (an orphaned one) the system refuses the stop, and nothing is drawn again.
void TerminalKeys::stop() {
  stopAsked = 0;
  if (inTheForeground()) drawing.giveTerminalBack();  // behind, it is the shell's already
  struct sigaction stopping {};
  struct sigaction ours {};
  sigemptyset(&stopping.sa_mask);
  stopping.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stopping, &ours);
  const sigset_t held = terminalSignals();
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &held, nullptr);  // stopped here, until continued
  sigprocmask(SIG_BLOCK, &held, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (continued == 0) drawing.takeTerminalBack(false);
}

// Ends the program by the signal that asks it, as the signal would have without the editor: the
// terminal given back first, then the handler from before the line put back and the signal raised
// again, to this process alone (git's sigchain). That handler is the default, which ends the program:
// one that was ignored is never taken, and a program starts with no handler of its own.
void TerminalKeys::end() {
  const int signal = endingSignal;
  endingSignal = 0;
  if (inTheForeground()) drawing.giveTerminalBack();
  for (std::size_t i = 0; i < std::size(endingSignals); ++i)
    if (endingSignals[i] == signal) sigaction(signal, &endingBefore[i], nullptr);
  sigset_t raised;
  sigemptyset(&raised);
  sigaddset(&raised, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &raised, nullptr);
  // Still here only were the handler before one of a program's own, which returned: the line goes on.
  sigprocmask(SIG_BLOCK, &raised, nullptr);
  signalsTaken = false;
  takeSignals();
  drawing.takeTerminalBack(false);
}

bool TerminalKeys::inTheForeground() const { return tcgetpgrp(input) == getpgrp(); }

// Whether the terminal's width has changed since this was last asked.
bool TerminalKeys::resized() {
  winsize size{};
  if (ioctl(terminal, TIOCGWINSZ, &size) != 0 || size.ws_col == columns) return false;
  columns = size.ws_col;
  return true;
}

int TerminalKeys::endOfKeys() const {
  if (endError == 0) return 0;
  errno = endError;
  return -1;
}

}  // namespace sim

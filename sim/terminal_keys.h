// The keys typed at a terminal, for the line editor: each a letter of UTF-8, or a byte that is none,
// or a key's escape sequence, read from the terminal's bytes as they come, and the wait for them,
// which a resize of the terminal ends too, as do a stop (Ctrl-Z), a continue and the signals that end
// the program. Only the build that has libedit (CORVANE_LINE_EDITOR) compiles it.
#pragma once

#include <signal.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace sim {

// The keys that terminals send as escape sequences (xterm, older xterms, rxvt, the Linux console),
// each with the editor function that readline and Debian's /etc/inputrc bind it to, and the rest
// with ed-unassigned, which rings the bell, for ~/.editrc to bind over. A sequence that is none of
// these is no key: the reader drops it whole, with the bell, so that no piece of it enters the line.
const std::map<std::string, const char*, std::less<>>& sequenceKeys();

// A key is a wide character, as the editor holds a line. A byte that is not part of UTF-8 stands as
// one of the low surrogates U+DC80 to U+DCFF, which no UTF-8 decodes to, so that the line comes back
// byte for byte and is refused as the same line piped is.
bool isStrayByte(wchar_t key);
std::size_t bytesOf(wchar_t key);  // as typed
std::string bytesOfKeys(const wchar_t* begin, const wchar_t* end);

class TerminalKeys {
 public:
  // What the line being edited does when the terminal, not a key, ends the wait, or a sequence that is
  // no key comes.
  class Drawing {
   public:
    virtual void ringBell() = 0;          // the sequence is dropped
    virtual void resized() = 0;           // the terminal's width has changed
    virtual void giveTerminalBack() = 0;  // before the program stops: the terminal as it was found
    // After a stop, or a continue: the editor's mode again, and with `drawAgain` the prompt and the
    // line, where the shell left the cursor.
    virtual void takeTerminalBack(bool drawAgain) = 0;

   protected:
    ~Drawing() = default;
  };

  // Keys from `input`, the width of `terminal`.
  TerminalKeys(int input, int terminal, Drawing& drawing);
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // For the time a line is read: a resize, a stop, a continue and the signals that end the program
  // are held back except in the wait for keys, which they end. Let in anywhere else they would come
  // between looking for them and waiting, and be missed until the next key; and before the first key
  // they would find libedit's own handlers, which resize the editor inside the signal, where freeing
  // and allocating memory is unsafe, after a continue do not draw the line again, and pass an ending
  // signal on to the whole process group (kill(0, ...)): the shell script or the pipeline that
  // started the program too.
  class LineRead {
   public:
    explicit LineRead(TerminalKeys& keys);
    ~LineRead();
    LineRead(const LineRead&) = delete;
    LineRead& operator=(const LineRead&) = delete;

   private:
    sigset_t before{};
  };

  // 1 with a key, 0 at the end of the input, -1 with errno when it cannot be read.
  int next(wchar_t& key);
  // Whether the key next() gave is of a key's escape sequence, after its Esc: no letter typed.
  bool inSequence() const { return sequenceLeft > 0 || tailOfSequence; }
  // Drops what comes up to the end of the line, its Enter too: 1 once it has, else as next().
  int skipRestOfLine();

 private:
  static constexpr std::size_t readPiece = 4096;

  static constexpr std::size_t longestSequence = 16;  // longer than any of sequenceKeys()
  // The signals that end the program, which a person or a program sends; libedit would take them.
  static constexpr int endingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

  bool haveBytes(std::size_t count);
  std::size_t sequenceLength();
  void takeSignals();
  void stop();
  void end();
  bool resized();
  bool inTheForeground() const;
  int endOfKeys() const;

  const int input, terminal;
  // What the keys are read from: `input` opened again, without blocking, where the system lets it.
  const int readable;
  Drawing& drawing;
  std::string pending;  // read from the terminal, not yet given to the editor from `taken` on
  std::size_t taken = 0;
  std::size_t sequenceLeft = 0;  // bytes of a key's escape sequence, from `taken` on, still to give
  bool tailOfSequence = false;   // the key last given was the last byte of one
  int endError = 0;              // why the terminal gave no more: 0 at its end, or errno
  unsigned short columns = 0;    // the terminal's width, as last seen
  bool signalsTaken = false;     // from libedit, for the line being read
  bool stopIgnored = false;      // as the program was started: then Ctrl-Z stops nothing
  // Their handlers from before the line, as the program was started: the default, or ignored.
  struct sigaction endingBefore[sizeof endingSignals / sizeof *endingSignals]{};
  sigset_t letIn{};  // the signal mask of the wait for keys, while a line is read
};

}  // namespace sim

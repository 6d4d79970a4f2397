// What is typed at the Windows console, read in UTF-16, the console's own form, and handed on in UTF-8
// (platform_windows.cpp reads standard input and a console opened by its name through it). ReadFile
// and ReadConsoleA under the UTF-8 code page give Windows 10's console a NUL byte for every letter past
// ASCII; Wine's console converts them, so only a stand-in for the system call, swapped into the table
// below, shows Windows' answer (sim/tests/console_reader_test.cpp).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace sim {

// The system calls the console reader makes, each through this table, as SQLite's os_win.c keeps its
// own: a test swaps an entry for a stand-in that answers as Windows does where Wine answers otherwise,
// or that fails.
struct ConsoleSystemCalls {
  decltype(&::ReadConsoleW) ReadConsoleW = ::ReadConsoleW;
};
// The system's own calls, but while a test has swapped one.
extern ConsoleSystemCalls consoleSystemCalls;

// One console's input, read a line at a time as the console hands it over, with its CR LF. A pair of
// surrogates split between two reads is joined; a surrogate without its other half is handed on as
// its own code point's three bytes, which no reader of UTF-8 takes (utf8.h), so that the line holding
// it is refused as any line of bytes that are not UTF-8 is, and the message shows what was typed.
class ConsoleReader {
 public:
  explicit ConsoleReader(HANDLE console) : console(console) {}

  // At most `size` bytes of what was typed, in UTF-8; what does not fit waits for the next call. How
  // many; 0 at the end, which is Ctrl-Z alone on its line, then Enter (a Ctrl-Z anywhere else is the
  // byte it is), and at every read after it; -1, with errno saying why, when the console cannot be read.
  std::ptrdiff_t read(char* buffer, std::size_t size);

 private:
  // The console's next answer, converted; false, with errno set, when it cannot be read.
  bool readConsole();
  void takeUnit(wchar_t unit);
  void takeCodePoint(char32_t codePoint);
  // The console has no more to give: what was held back goes as it is.
  void endInput();

  HANDLE console;
  std::string converted;        // of what the console handed over, in UTF-8
  std::size_t handedOver = 0;   // of `converted`, to the caller
  wchar_t highSurrogate = 0;    // whose other half, if it has one, comes next
  bool atLineStart = true;      // of what was typed
  std::string heldAtLineStart;  // "\x1A" or "\x1A\r" at a line's start: the end, should a line feed follow
  bool ended = false;
};

}  // namespace sim

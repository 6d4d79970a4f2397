#include "console_reader_windows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "utf8.h"

namespace sim {

ConsoleSystemCalls consoleSystemCalls;

namespace {

constexpr char ctrlZ = '\x1A';
// A line as long as the console's own editing takes comes in one read, or in a few: a console that
// has a longer line hands over the rest at the next read.
constexpr DWORD unitsARead = 4096;

constexpr bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

int errorNumberOf(DWORD systemError) { return systemError == ERROR_INVALID_HANDLE ? EBADF : EIO; }

}  // namespace

std::ptrdiff_t ConsoleReader::read(char* buffer, std::size_t size) {
  while (handedOver == converted.size()) {
    converted.clear();
    handedOver = 0;
    if (ended) return 0;
    if (!readConsole()) return -1;
  }
  const std::size_t count = std::min(size, converted.size() - handedOver);
  std::memcpy(buffer, converted.data() + handedOver, count);
  handedOver += count;
  return std::ptrdiff_t(count);
}

bool ConsoleReader::readConsole() {
  wchar_t units[unitsARead];
  DWORD got = 0;
  for (;;) {
    // A read that succeeds leaves the last error as it was.
    SetLastError(ERROR_SUCCESS);
    if (!consoleSystemCalls.ReadConsoleW(console, units, unitsARead, &got, nullptr)) {
      errno = errorNumberOf(GetLastError());
      return false;
    }
    // Ctrl-C or Ctrl-Break stops the read with nothing read: not the end of the input. The console's
    // handling ends the program, unless it was told to let them pass, when the typing goes on.
    if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED) continue;
    break;
  }
  if (got == 0) {
    endInput();
    return true;
  }
  for (DWORD i = 0; i < got && !ended; ++i) takeUnit(units[i]);
  return true;
}

void ConsoleReader::takeUnit(wchar_t unit) {
  if (highSurrogate != 0) {
    const wchar_t high = highSurrogate;
    highSurrogate = 0;
    if (isLowSurrogate(unit)) {
      takeCodePoint(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00));
      return;
    }
    takeCodePoint(high);
  }
  if (isHighSurrogate(unit))
    highSurrogate = unit;
  else
    takeCodePoint(unit);
}

void ConsoleReader::takeCodePoint(char32_t codePoint) {
  // ReadConsoleW does not end the input at Ctrl-Z as ReadFile does, and the player reads binary,
  // where it would be a byte in any case: the console's end is Ctrl-Z alone on its line.
  if (!heldAtLineStart.empty()) {
    if (codePoint == '\n') {
      heldAtLineStart.clear();
      ended = true;
      return;
    }
    if (codePoint == '\r' && heldAtLineStart.size() == 1) {
      heldAtLineStart += '\r';
      return;
    }
    converted += heldAtLineStart;
    heldAtLineStart.clear();
  } else if (atLineStart && codePoint == char32_t(ctrlZ)) {
    heldAtLineStart = ctrlZ;
    return;
  }
  utf8::append(converted, codePoint);
  atLineStart = codePoint == '\n';
}

void ConsoleReader::endInput() {
  if (highSurrogate != 0) takeCodePoint(highSurrogate);
  highSurrogate = 0;
  converted += heldAtLineStart;
  heldAtLineStart.clear();
  ended = true;
}

}  // namespace sim

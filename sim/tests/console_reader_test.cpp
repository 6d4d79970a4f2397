// The Windows console's input as the player reads it, through a stand-in for ReadConsoleW swapped into
// the reader's table of system calls: what is typed, in UTF-16 written out from the letters' code
// points, against the UTF-8 written out by hand, read in pieces of every size the console and the
// caller may cut it into. Wine's console would convert for a ReadFile too; Windows 10's does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console_reader_windows.h"
#include "input.h"
#include "system_call_stand_in.h"

namespace {

using sim::ConsoleReader;

// One answer of the console to a read: the units typed, or a failure with the system's error.
struct Answer {
  std::wstring units;
  DWORD error = ERROR_SUCCESS;  // with no units: ERROR_OPERATION_ABORTED is Ctrl-C, any other a failure
};

// The console a test types at. Each answer is handed over in reads of at most `unitsARead` units and of
// no more than the reader asks for, the rest kept for the next read, as a console keeps the rest of a
// line; it records the reads it was asked for.
struct TypedConsole {
  std::deque<Answer> answers;
  std::size_t unitsARead = 0;  // 0: as many as the reader asks for
  int reads = 0;

  static TypedConsole* typing;  // the console the stand-in answers for

  static BOOL WINAPI readConsoleW(HANDLE, LPVOID buffer, DWORD size, LPDWORD got, LPVOID) {
    TypedConsole& console = *typing;
    ++console.reads;
    *got = 0;
    if (console.answers.empty()) {
      ADD_FAILURE() << "the console was read past what was typed; a console would wait";
      return TRUE;
    }
    Answer& answer = console.answers.front();
    if (answer.units.empty()) {
      const DWORD error = answer.error;
      console.answers.pop_front();
      SetLastError(error);
      return error == ERROR_SUCCESS || error == ERROR_OPERATION_ABORTED;
    }
    std::size_t count = std::min<std::size_t>(size, answer.units.size());
    if (console.unitsARead != 0) count = std::min(count, console.unitsARead);
    answer.units.copy(static_cast<wchar_t*>(buffer), count);
    answer.units.erase(0, count);
    if (answer.units.empty()) console.answers.pop_front();
    *got = DWORD(count);
    return TRUE;
  }
};
TypedConsole* TypedConsole::typing = nullptr;

// The stand-in in the reader's table while a test runs, answering for `console`, the system's call
// back after it.
class ConsoleStandIn {
 public:
  explicit ConsoleStandIn(TypedConsole& console)
      : standIn(sim::consoleSystemCalls.ReadConsoleW, TypedConsole::readConsoleW) {
    TypedConsole::typing = &console;
  }
  ~ConsoleStandIn() { TypedConsole::typing = nullptr; }

 private:
  StandIn<decltype(sim::ConsoleSystemCalls::ReadConsoleW)> standIn;
};

const HANDLE someConsole = reinterpret_cast<HANDLE>(std::intptr_t(0x1234));

// Reads to the end in calls for `size` bytes, each of which must hand over at least one byte and no more
// than asked; then once more, which must hand over nothing and ask the console nothing.
std::string readToTheEnd(TypedConsole& console, std::size_t size) {
  ConsoleStandIn standIn(console);
  ConsoleReader reader(someConsole);
  std::string read;
  std::vector<char> piece(size);
  for (;;) {
    const std::ptrdiff_t got = reader.read(piece.data(), size);
    EXPECT_GE(got, 0);
    EXPECT_LE(got, std::ptrdiff_t(size));
    if (got <= 0) break;
    read.append(piece.data(), std::size_t(got));
  }
  const int reads = console.reads;
  EXPECT_EQ(reader.read(piece.data(), size), 0) << "after the end";
  EXPECT_EQ(console.reads, reads) << "the console read after the end";
  return read;
}

struct Typing {
  const char* row;
  std::vector<std::wstring> answers;  // each read's; an empty one is the console's end
  std::string utf8;                   // handed on, to the end
};

// The hex escapes are cut where a letter follows, which would go on the escape.
const Typing typings[] = {
    {"ascii", {L"start\r\n", L""}, "start\r\n"},
    // player 7 Вася
    {"cyrillic",
     {L"player 7 \x0412\x0430\x0441\x044F\r\n", L""},
     "player 7 \xD0\x92\xD0\xB0\xD1\x81\xD1\x8F\r\n"},
    {"two_lines", {L"a\r\n", L"\x0416\r\n", L""}, "a\r\n\xD0\x96\r\n"},  // Ж
    // U+1D11E, whose pair of surrogates the console hands over in two reads
    {"a_pair_split_between_reads", {L"type \xD834", L"\xDD1E\r\n", L""}, "type \xF0\x9D\x84\x9E\r\n"},
    {"ctrl_z_alone_ends", {L"start\r\n", L"\x1A\r\n"}, "start\r\n"},
    {"ctrl_z_alone_at_once", {L"\x1A\r\n"}, ""},
    {"ctrl_z_then_a_line_feed_ends", {L"a\n", L"\x1A\n"}, "a\n"},
    {"what_comes_after_the_end_is_not_read", {L"a\r\n\x1A\r\nb\r\n"}, "a\r\n"},
    {"ctrl_z_inside_a_line",
     {L"type a\x1A"
      L"b\r\n",
      L""},
     "type a\x1A"
     "b\r\n"},
    {"ctrl_z_before_more_of_its_line",
     {L"\x1A"
      L"b\r\n",
      L""},
     "\x1A"
     "b\r\n"},
    {"two_ctrl_z", {L"\x1A\x1A\r\n", L""}, "\x1A\x1A\r\n"},
    {"ctrl_z_and_two_carriage_returns", {L"\x1A\r\r\n", L""}, "\x1A\r\r\n"},
    {"ctrl_z_at_the_consoles_end", {L"\x1A", L""}, "\x1A"},
    // A line handed over without its end: the Ctrl-Z after it is within that line.
    {"ctrl_z_after_a_line_without_its_end", {L"abc", L"\x1A\r\n", L""}, "abc\x1A\r\n"},
    // A surrogate without its other half: its code point's three bytes, which are not UTF-8.
    {"a_high_surrogate_alone",
     {L"a\xD800"
      L"b\r\n",
      L""},
     "a\xED\xA0\x80"
     "b\r\n"},
    {"a_low_surrogate_alone",
     {L"a\xDC00"
      L"b\r\n",
      L""},
     "a\xED\xB0\x80"
     "b\r\n"},
    {"a_high_surrogate_before_a_pair", {L"\xD800\xD834\xDD1E\r\n", L""}, "\xED\xA0\x80\xF0\x9D\x84\x9E\r\n"},
    {"a_high_surrogate_at_the_consoles_end", {L"\xD800", L""}, "\xED\xA0\x80"},
};

class ConsoleTyping : public testing::TestWithParam<Typing> {};

TEST_P(ConsoleTyping, IsHandedOnInUtf8InPiecesOfAnySize) {
  const Typing& typing = GetParam();
  for (const std::size_t unitsARead : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3)}) {
    for (const std::size_t size : {1, 2, 3, 4, 5, 4096}) {
      SCOPED_TRACE("the console's reads of " + std::to_string(unitsARead) +
                   " units (0: whole), the caller's of " + std::to_string(size) + " bytes");
      TypedConsole console;
      for (const std::wstring& units : typing.answers) console.answers.push_back({units});
      console.unitsARead = unitsARead;
      EXPECT_EQ(readToTheEnd(console, size), typing.utf8);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Typings, ConsoleTyping, testing::ValuesIn(typings),
                         [](const testing::TestParamInfo<Typing>& info) {
                           return std::string(info.param.row);
                         });

TEST(ConsoleReader, CtrlCStopsAReadWithoutEndingTheInput) {
  TypedConsole console;
  console.answers = {{L"", ERROR_OPERATION_ABORTED}, {L"start\r\n"}, {L"\x1A\r\n"}};
  EXPECT_EQ(readToTheEnd(console, 4096), "start\r\n");
}

TEST(ConsoleReader, AFailedReadIsAnErrorAfterTheBytesBeforeIt) {
  TypedConsole console;
  console.answers = {{L"start\r\n"}, {L"", ERROR_INVALID_HANDLE}};
  ConsoleStandIn standIn(console);
  ConsoleReader reader(someConsole);
  char piece[64];
  ASSERT_EQ(reader.read(piece, sizeof piece), 7);
  EXPECT_EQ(std::string(piece, 7), "start\r\n");
  errno = 0;
  EXPECT_EQ(reader.read(piece, sizeof piece), -1);
  EXPECT_EQ(errno, EBADF);
}

// What the reader hands on meets the player's rule for bytes that are not UTF-8: a surrogate typed
// without its other half refuses its line, and the message shows the bytes.
TEST(ConsoleReader, ALoneSurrogateRefusesItsLineAsBytesThatAreNotUtf8Do) {
  TypedConsole console;
  console.answers = {{L"type a\xD800"
                      L"b\r\n"},
                     {L"\x1A\r\n"}};
  const std::string read = readToTheEnd(console, 4096);
  sim::SessionInput input("<stdin>");
  EXPECT_FALSE(input.take(read.data(), read.size()) && input.finish());
  EXPECT_EQ(input.error(), "<stdin>:1: TEXT is not valid UTF-8: \"a\\xED\\xA0\\x80b\"");
}

}  // namespace

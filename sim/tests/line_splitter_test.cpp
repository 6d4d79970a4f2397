// The line splitter: the lines it gives and the ones it refuses, for each reading, the same in pieces of
// any size, and the reading stopped at the byte that makes a line bad where the reading says so.
#include "line_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "printable.h"

namespace {

using sim::LineSplitter;
using sim::Reading;

constexpr std::size_t notStopped = std::string::npos;
constexpr std::size_t smallBound = 8;

// Each row is named by what it shows: letters, digits and underscores, unique in the table.
struct Case {
  const char* name;
  Reading reading;
  std::string input;
  // Each line given: "NUMBER TEXT" for a good one, the error for a refused one.
  std::vector<std::string> lines;
  std::size_t stoppedAfter = notStopped;  // the bytes taken when the reading stopped
  std::size_t lineBytes = smallBound;
};

void PrintTo(const Case& row, std::ostream* out) { *out << printableBytes(row.input.substr(0, 80)); }

// A text that may hold NUL bytes, whole.
template <std::size_t size>
std::string bytes(const char (&text)[size]) {
  return std::string(text, size - 1);
}

std::string given(const sim::Line& line) {
  return line.error.empty() ? std::to_string(line.number) + " " + line.text : line.error;
}

struct Split {
  std::vector<std::string> lines;
  std::size_t stoppedAfter = notStopped;
};

// In pieces of `piece` bytes, but for the first, of `firstPiece`.
Split splitInPieces(const Case& row, std::size_t piece, std::size_t firstPiece) {
  LineSplitter lines("s.session", row.reading, row.lineBytes);
  Split split;
  std::size_t at = 0;
  while (at < row.input.size() && !lines.stopped()) {
    const std::size_t size = std::min(at == 0 ? firstPiece : piece, row.input.size() - at);
    const std::size_t taken = lines.take(row.input.data() + at, size);
    EXPECT_TRUE(taken == size || lines.hasLine()) << "it stopped taking inside a line";
    at += taken;
    if (lines.hasLine()) split.lines.push_back(given(lines.line()));
  }
  if (lines.stopped()) {
    split.stoppedAfter = at;
    EXPECT_EQ(lines.take("start\n", 6), 0u) << "it took more after it stopped";
  } else {
    lines.finish();
    if (lines.hasLine()) split.lines.push_back(given(lines.line()));
  }
  return split;
}

class SplitLines : public testing::TestWithParam<Case> {};

TEST_P(SplitLines, AreTheSameInPiecesOfAnySize) {
  const Case& row = GetParam();
  for (const std::size_t piece :
       {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), row.input.size()}) {
    const std::size_t size = std::max<std::size_t>(piece, 1);
    const Split split = splitInPieces(row, size, size);
    EXPECT_EQ(split.lines, row.lines) << "in pieces of " << piece;
    EXPECT_EQ(split.stoppedAfter, row.stoppedAfter) << "in pieces of " << piece;
  }
  // What the first byte starts alone, as the byte order mark, the next piece goes on with at once.
  const Split split = splitInPieces(row, std::max<std::size_t>(row.input.size(), 1), 1);
  EXPECT_EQ(split.lines, row.lines) << "its first byte alone, then the rest";
  EXPECT_EQ(split.stoppedAfter, row.stoppedAfter) << "its first byte alone, then the rest";
}

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

const std::string nulByte = "s.session:2: the line holds a NUL byte";
const std::string pastBound = "the line is longer than 8 bytes, the most a line may hold";
const std::string carriageReturn = "the line holds a carriage return (\\x0D) before its end";
const std::string carriageReturnsAlone =
    carriageReturn +
    ", and no line feed ends the line: lines end in a line feed, not in a carriage return alone";
const std::string mark = "\xEF\xBB\xBF";
const std::string euro = "\xE2\x82\xAC";  // as long as the mark, and no mark
const std::string utf16 = "s.session:1: the file is UTF-16; a session is UTF-8";
// UTF-16's marks, little endian and big endian, as Notepad starts a file saved as "Unicode".
const std::string littleEndian = "\xFF\xFE", bigEndian = "\xFE\xFF";

// A first line that starts with a letter of three bytes, as long as the byte order mark, and holds
// `bytes` in all.
std::string firstLineFromALetter(const std::string& letter, std::size_t bytes) {
  return letter + std::string(bytes - letter.size(), 'a');
}

std::vector<Case> cases() {
  using R = Reading;
  const std::size_t bound = sim::maxLineBytes;
  const std::string longPastBound =
      "s.session:1: the line is longer than 64 KiB (65536 bytes), the most a line may hold";
  // clang-format off
  return {
      // Line ends, and what no line feed ends.
      {"line_feed_and_crlf_end_lines", R::script, "start\r\nframe\n\nsamp on\r", {"1 start", "2 frame", "3 ", "4 samp on"}},
      {"nothing_after_the_last_line_feed", R::program, "start\n", {"1 start"}},
      // The byte order mark before the first line, and only there, stands outside the line and its bound.
      {"mark_before_the_longest_first_line", R::script, mark + "# 345678\n" + mark + "x\n", {"1 # 345678", "2 " + mark + "x"}},
      {"mark_and_two_lines_at_their_bound", R::script, mark + "# 345678\n# 345678", {"1 # 345678", "2 # 345678"}},
      {"mark_and_a_first_line_a_byte_past_its_bound", R::script, mark + "# 3456789", {"s.session:1: " + pastBound}, 12},
      {"mark_before_a_later_line_counts", R::script, "start\n" + mark + "# 345678", {"1 start", "s.session:2: " + pastBound}, 15},
      {"mark_spares_the_first_line_alone", R::script, mark + "#\n# 3456789", {"1 #", "s.session:2: " + pastBound}, 14},
      {"mark_alone", R::program, mark, {"1 "}},
      {"part_of_a_mark_is_part_of_the_line", R::script, "\xEF\xBB# 34567", {"s.session:1: " + pastBound}, 9},
      {"letter_that_is_no_mark_counts", R::script, euro + "# 3456", {"s.session:1: " + pastBound}, 9},
      {"almost_a_mark_counts", R::script, "\xEF\xBB\xBE# 3456", {"s.session:1: " + pastBound}, 9},
      {"letter_at_the_real_bound_fits", R::script, firstLineFromALetter(euro, bound) + "\nstart",
       {"1 " + firstLineFromALetter(euro, bound), "2 start"}, notStopped, bound},
      {"letter_a_byte_past_the_real_bound", R::script, firstLineFromALetter(euro, bound + 1) + "\nstart",
       {longPastBound}, bound + 1, bound},
      {"letter_three_bytes_past_the_real_bound", R::program, firstLineFromALetter(euro, bound + 3) + "\nstart",
       {longPastBound}, bound + 1, bound},
      {"mark_three_bytes_past_the_real_bound_fits", R::script, firstLineFromALetter(mark, bound + 3),
       {"1 " + std::string(bound, 'a')}, notStopped, bound},
      {"mark_four_bytes_past_the_real_bound", R::person, firstLineFromALetter(mark, bound + 4) + "\nstart",
       {longPastBound, "2 start"}, notStopped, bound},

      // UTF-16's mark at the input's start says what the file is, at its second byte, before the NUL
      // bytes of its text; anywhere else it is two bytes of the line, which the script reader refuses.
      {"utf16_little_endian_from_a_script", R::script, littleEndian + bytes("s\0t\0a\0r\0t\0\r\0\n\0"), {utf16}, 2},
      {"utf16_big_endian_from_a_script", R::script, bigEndian + bytes("\0s\0t\0a\0r\0t\0\r\0\n"), {utf16}, 2},
      {"utf16_little_endian_from_a_program", R::program, littleEndian + bytes("s\0t\0a\0r\0t\0\n\0"), {utf16}, 2},
      {"utf16_big_endian_mark_alone", R::program, bigEndian, {utf16}, 2},
      {"utf16_typed_is_said_at_the_line_end", R::person, littleEndian + bytes("s\0\n\0s\0"),
       {utf16, "s.session:2: the line holds a NUL byte"}},
      {"utf16_mark_after_the_utf8_mark_is_bytes", R::script, mark + littleEndian + "\nstart", {"1 " + littleEndian, "2 start"}},
      {"utf16_mark_on_a_later_line_is_bytes", R::script, "start\n" + bigEndian, {"1 start", "2 " + bigEndian}},
      {"utf16_mark_after_a_byte_is_bytes", R::script, "a" + littleEndian, {"1 a" + littleEndian}},
      {"half_a_utf16_mark_is_a_byte", R::script, "\xFF\xFF\xFE", {"1 \xFF\xFF\xFE"}},

      // A session read whole stops at the byte that makes a line bad, and says the line's first fault.
      {"script_stops_at_a_nul", R::script, bytes("start\nfr\0me\nstart\n"), {"1 start", nulByte}, 9},
      {"script_stops_past_the_bound", R::script, "start\n# 3456789\n", {"1 start", "s.session:2: " + pastBound}, 15},
      {"script_says_the_first_of_two_faults", R::script, bytes("start\n# 345\r67\0"), {"1 start", "s.session:2: " + carriageReturn}, 13},
      {"script_bound_before_a_later_nul", R::script, bytes("# 3456789\0\n"), {"s.session:1: " + pastBound}, 9},
      // A carriage return is a line end if a line feed comes next: refused at the byte after it, but in
      // the first line, which is read on to its end and no further than its bound, since only that
      // line's end tells a stray carriage return from lines that end in carriage returns alone.
      {"script_stops_at_the_byte_after_a_carriage_return", R::script, "start\r\nsamp on\rx", {"1 start", "s.session:2: " + carriageReturn}, 16,
       bound},
      {"script_first_line_read_to_its_line_feed", R::script, "type hello\rtype /Mykills\r\nstart\n", {"s.session:1: " + carriageReturn}, 26,
       bound},
      {"script_told_how_lines_end", R::script, "player 0 A\rstart\r", {"s.session:1: " + carriageReturnsAlone}, notStopped, bound},
      {"script_first_line_read_to_its_bound", R::script, "start\rstart\n", {"s.session:1: " + carriageReturnsAlone}, 9},

      // Fed by a program: a NUL or the bound ends the reading at once, said over a carriage return before
      // it; a carriage return is said at its line's end, and reading goes on.
      {"program_stops_at_a_nul", R::program, bytes("start\nfr\0me\nstart\n"), {"1 start", nulByte}, 9},
      {"program_stops_past_the_bound", R::program, "start\n# 3456789\nstart\n", {"1 start", "s.session:2: " + pastBound}, 15},
      {"program_goes_on_after_a_carriage_return", R::program, "start\nfr\rme\nstart", {"1 start", "s.session:2: " + carriageReturn, "3 start"}},
      {"program_stops_at_a_nul_after_a_carriage_return", R::program, bytes("start\na\r\0b\nstart\n"), {"1 start", nulByte}, 9},
      {"program_stops_past_the_bound_after_a_carriage_return", R::program, "start\na\rbcdefgh\nstart\n",
       {"1 start", "s.session:2: " + pastBound}, 15},
      {"program_told_how_lines_end", R::program, "a\rstart\r", {"s.session:1: " + carriageReturnsAlone}},
      {"program_stray_carriage_return_in_the_first_line", R::program, "a\rb\r\nstart\n", {"s.session:1: " + carriageReturn, "2 start"}},

      // Typed by a person: each bad line is said at its end, its first fault, and reading goes on.
      {"person_goes_on_past_the_bound", R::person, "# 3456789abcdef\nstart\n", {"s.session:1: " + pastBound, "2 start"}},
      {"person_goes_on_after_a_nul", R::person, bytes("start\nfr\0me\nstart"), {"1 start", nulByte, "3 start"}},
      {"person_nul_before_a_carriage_return", R::person, bytes("start\nfr\0m\re\nstart"), {"1 start", nulByte, "3 start"}},
      {"person_carriage_return_before_a_nul", R::person, bytes("start\nf\rr\0me\nstart"),
       {"1 start", "s.session:2: " + carriageReturn, "3 start"}},
      // No line feed ends that first line within its bound.
      {"person_carriage_return_in_a_first_line_past_its_bound", R::person, "a\rbcdefghij\nstart\n",
       {"s.session:1: " + carriageReturnsAlone, "2 start"}},
  };
  // clang-format on
}

INSTANTIATE_TEST_SUITE_P(Readings, SplitLines, testing::ValuesIn(cases()), caseName);

// A line editor hands whole lines: no line end, no byte order mark, and the bound as for any line.
TEST(LineSplitter, TakesWholeLinesFromAnEditor) {
  LineSplitter lines("<stdin>", Reading::person, smallBound);
  std::vector<std::string> seen;
  for (const std::string& typed : {mark + "start", std::string("frame\r"), std::string("# 3456789"),
                                   bytes("# 34\0"
                                         "5"),
                                   std::string("# 345678")}) {
    lines.takeLine(typed);
    ASSERT_TRUE(lines.hasLine());
    seen.push_back(given(lines.line()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "1 " + mark + "start",
                      "<stdin>:2: " + carriageReturn,
                      "<stdin>:3: " + pastBound,
                      "<stdin>:4: the line holds a NUL byte",
                      "5 # 345678",
                  }));
  EXPECT_FALSE(lines.stopped());
  EXPECT_FALSE(lines.passesBound(smallBound));
  EXPECT_TRUE(lines.passesBound(smallBound + 1));
}

}  // namespace

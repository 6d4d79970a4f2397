// The script's UTF-8 and the host's Windows-1251: reading and writing UTF-8 by the standard's rules,
// converting both ways, and how a message shows what it quotes.
#include "text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "printable.h"

namespace {

// A sequence the standard allows, at the edges of each length and of the ranges it leaves out. Each
// row is named by what it shows, uniquely (GoogleTest refuses the run otherwise).
struct WellFormed {
  const char* name;
  std::string bytes;
  char32_t codePoint;
  int cp1251Byte;  // what the host gets for it, or -1 when it is refused with the code point named
};

void PrintTo(const WellFormed& row, std::ostream* out) { *out << printableBytes(row.bytes); }

class WellFormedUtf8 : public testing::TestWithParam<WellFormed> {};

TEST_P(WellFormedUtf8, IsReadAsItsCodePointWrittenBackTheSameAndConverted) {
  const WellFormed& row = GetParam();
  char32_t codePoint = ~char32_t(0);
  EXPECT_EQ(sim::readUtf8(row.bytes, 0, codePoint), row.bytes.size());
  EXPECT_EQ(codePoint, row.codePoint);
  // The shortest form is the one written.
  std::string written;
  sim::appendUtf8(written, row.codePoint);
  EXPECT_EQ(printableBytes(written), printableBytes(row.bytes));
  EXPECT_EQ(sim::utf8Length(row.codePoint), row.bytes.size());

  std::string bytes;
  char32_t missing = ~char32_t(0);
  if (row.cp1251Byte < 0) {
    EXPECT_FALSE(sim::utf8ToCp1251(row.bytes, bytes, missing));
    EXPECT_EQ(missing, row.codePoint);
  } else {
    ASSERT_TRUE(sim::utf8ToCp1251(row.bytes, bytes, missing));
    EXPECT_EQ(bytes, std::string(1, char(row.cp1251Byte)));
  }
}

// clang-format off
const WellFormed wellFormed[] = {
    // A NUL would cut the host's string short: refused, with no letter to name.
    {"nul_refused_for_the_host", std::string("\0", 1), 0x0000, -1},
    {"last_of_one_byte_u007f", "\x7F", 0x007F, 0x7F},
    {"first_of_two_bytes_u0080", "\xC2\x80", 0x0080, -1},
    {"cyrillic_zhe_u0416", "\xD0\x96", 0x0416, 0xC6},
    {"last_of_two_bytes_u07ff", "\xDF\xBF", 0x07FF, -1},
    {"first_of_three_bytes_u0800", "\xE0\xA0\x80", 0x0800, -1},
    {"last_before_the_surrogates_ud7ff", "\xED\x9F\xBF", 0xD7FF, -1},
    {"first_after_the_surrogates_ue000", "\xEE\x80\x80", 0xE000, -1},
    {"replacement_character_lacking_ufffd", "\xEF\xBF\xBD", 0xFFFD, -1},
    {"last_of_three_bytes_uffff", "\xEF\xBF\xBF", 0xFFFF, -1},
    {"first_of_four_bytes_u10000", "\xF0\x90\x80\x80", 0x10000, -1},
    {"last_code_point_u10ffff", "\xF4\x8F\xBF\xBF", 0x10FFFF, -1},
};
// clang-format on

template <typename Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Edges, WellFormedUtf8, testing::ValuesIn(wellFormed), rowName<WellFormed>);

// Bytes that are no sequence: a continuation byte alone or missing, a sequence cut by the text's end,
// the longest overlong form of each length, the surrogates' ends and what lies past Unicode.
struct Malformed {
  const char* name;
  const char* bytes;
};

void PrintTo(const Malformed& row, std::ostream* out) { *out << printableBytes(row.bytes); }

class MalformedUtf8 : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedUtf8, IsReadAsNothingAndRefusedWithNoLetterNamed) {
  const std::string bytes = GetParam().bytes;
  char32_t codePoint = 0;
  EXPECT_EQ(sim::readUtf8(bytes, 0, codePoint), 0u);
  std::string converted;
  char32_t missing = ~char32_t(0);
  EXPECT_FALSE(sim::utf8ToCp1251(bytes, converted, missing));
  EXPECT_EQ(missing, 0u);
  // What a message quoting the text points at.
  EXPECT_EQ(sim::firstMalformedByte("ok" + bytes), 2u);
}

// clang-format off
const Malformed malformed[] = {
    {"continuation_byte_80_alone", "\x80"},
    {"continuation_byte_bf_alone", "\xBF"},
    {"digit_is_no_continuation", "\xD0" "0"},  // а, were 0 a continuation
    {"lead_byte_is_no_continuation", "\xD0\xC0"},
    {"lead_byte_at_the_end", "\xD0"},
    {"three_byte_sequence_cut", "\xE2\x82"},
    {"byte_ff", "\xFF"},
    {"overlong_nul", "\xC0\x80"},
    {"overlong_u0041_in_two_bytes", "\xC1\x81"},
    {"overlong_u007f", "\xC1\xBF"},
    {"overlong_u0041_in_three_bytes", "\xE0\x81\x81"},
    {"overlong_u07ff", "\xE0\x9F\xBF"},
    {"overlong_uffff", "\xF0\x8F\xBF\xBF"},
    {"first_surrogate_ud800", "\xED\xA0\x80"},
    {"last_surrogate_udfff", "\xED\xBF\xBF"},
    {"past_unicode_u110000", "\xF4\x90\x80\x80"},
    {"five_byte_lead", "\xF8\x90\x80\x80\x80"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Edges, MalformedUtf8, testing::ValuesIn(malformed), rowName<Malformed>);

TEST(Utf8, ASequenceIsReadWhereItStands) {
  const std::string text = "a\xD0\x96\xE2\x80\xA6";  // "aЖ…"
  char32_t codePoint = 0;
  EXPECT_EQ(sim::readUtf8(text, 1, codePoint), 2u);
  EXPECT_EQ(codePoint, 0x0416u);
  EXPECT_EQ(sim::readUtf8(text, 3, codePoint), 3u);
  EXPECT_EQ(codePoint, 0x2026u);
  EXPECT_EQ(sim::readUtf8(text, 2, codePoint), 0u);  // inside the Ж
  EXPECT_EQ(sim::firstMalformedByte(text), text.size());
}

TEST(Windows1251, DecodesToUtf8) {
  EXPECT_EQ(sim::cp1251ToUtf8("\xCF\xEE\xE4\xF1\xF7\xB8\xF2 \xE2\xEA\xEB\xFE\xF7\xB8\xED"),
            "Подсчёт включён");
  EXPECT_EQ(sim::cp1251ToUtf8("\xB9 \x85 \x88"), "№ … €");
  EXPECT_EQ(sim::cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz");  // the unassigned byte
}

// Windows-1251 as the standard code page has it, 0x80 to 0xFF; U+FFFD stands for 0x98, which it
// leaves unassigned.
const char* const upperHalfInUtf8 =
    "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"                   // 0x80
    "ђ‘’“”•–—\uFFFD™љ›њќћџ"              // 0x90
    "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"         // 0xA0, with the no-break space and the soft hyphen
    "°±Ііґµ¶·ё№є»јЅѕї"                   // 0xB0
    "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"   // 0xC0
    "абвгдежзийклмнопрстуфхцчшщъыьэюя";  // 0xE0

TEST(Windows1251, EveryByteIsItsLetterBothWays) {
  std::string ascii, upperHalf;
  for (int byte = 1; byte < 0x80; ++byte) ascii += char(byte);
  for (int byte = 0x80; byte <= 0xFF; ++byte) upperHalf += char(byte);
  EXPECT_EQ(sim::cp1251ToUtf8(ascii), ascii);
  EXPECT_EQ(sim::cp1251ToUtf8(upperHalf), upperHalfInUtf8);

  // Back again, as a script's names and typed lines go to the host: all but the unassigned byte.
  std::string bytes;
  char32_t missing = 0;
  EXPECT_TRUE(sim::utf8ToCp1251(ascii, bytes, missing));
  EXPECT_EQ(bytes, ascii);
  std::string letters = upperHalfInUtf8;
  letters.erase(letters.find("\uFFFD"), 3);
  std::string assigned = upperHalf;
  assigned.erase(0x98 - 0x80, 1);
  ASSERT_TRUE(sim::utf8ToCp1251(letters, bytes, missing)) << std::hex << unsigned(missing);
  EXPECT_EQ(bytes, assigned);
  EXPECT_FALSE(sim::utf8ToCp1251("\uFFFD", bytes, missing));
  EXPECT_EQ(missing, U'\uFFFD');
}

// A word as a message quotes it: whole up to 40 letters, else cut about byte `focus`, the one the
// message is about, with an ellipsis where it goes on and its size.
struct Quoted {
  const char* name;
  std::string word;
  std::size_t focus;
  const char* quoted;
};

void PrintTo(const Quoted& row, std::ostream* out) { *out << printableBytes(row.word); }

class QuotedWord : public testing::TestWithParam<Quoted> {};

TEST_P(QuotedWord, IsCutAboutItsFocusToAShortLine) {
  EXPECT_EQ(sim::quotedInMessage(GetParam().word, GetParam().focus), GetParam().quoted);
}

// clang-format off
const Quoted quotedWords[] = {
    // A long word is cut to 40 letters between the quotes, with its size; an escape is never cut.
    {"long_word_of_40_letters_whole", "abcdefghijklmnopqrstuvwxyz0123456789ABCD", 0,
     "\"abcdefghijklmnopqrstuvwxyz0123456789ABCD\""},
    {"long_word_cut_after_39_letters", "abcdefghijklmnopqrstuvwxyz0123456789ABCDE", 0,
     "\"abcdefghijklmnopqrstuvwxyz0123456789ABC…\" (41 bytes)"},
    {"escapes_never_cut", "\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1B\x1B", 0,
     "\"\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B…\" (12 bytes)"},
    // The bad bytes of a long word are shown with the letters around them.
    {"bad_bytes_shown_among_their_letters", "abcdefghijklmnopqrstuvwxyz0123456789\xFF" "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 36,
     "\"…uvwxyz0123456789\\xFFABCDEFGHIJKLMNOPQR…\" (63 bytes)"},
    // The cut keeps the start while the focus is at most 24 letters in, so 16 follow it; past that,
    // 16 letters stand before it. Letters are counted, not bytes, and never split.
    {"bad_byte_24_letters_in_keeps_the_start", "abcdefghijklmnopqrstuvwx\xFF" "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 24,
     "\"abcdefghijklmnopqrstuvwx\\xFFABCDEFGHIJK…\" (61 bytes)"},
    {"bad_byte_25_letters_in_cuts_the_start", "abcdefghijklmnopqrstuvwxy\xFF" "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 25,
     "\"…jklmnopqrstuvwxy\\xFFABCDEFGHIJKLMNOPQR…\" (62 bytes)"},
    {"cyrillic_letters_counted_not_bytes", "жжжжжжжжжжжжжжжжжжжж\xFFжжжжжжжжжжжжжжжж", 40,
     "\"жжжжжжжжжжжжжжжжжжжж\\xFFжжжжжжжжжжжжжжжж\""},
    {"cyrillic_letters_cut_whole", "жжжжжжжжжжжжжжжжжжжжжжжжжжжжжж\xFFжжжжжжжжжжжжжжжжжжжжжжжжжжжжжж", 60,
     "\"…жжжжжжжжжжжжжжжж\\xFFжжжжжжжжжжжжжжжжжж…\" (121 bytes)"},
    // An escape before the focus is dropped whole from the start, never cut.
    {"escape_before_the_bad_byte_dropped_whole", "abcdefghijklmnopqrstuvwxyz\x1B" "0123456789abc\xFF" "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40,
     "\"…0123456789abc\\xFFABCDEFGHIJKLMNOPQRSTU…\" (67 bytes)"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cuts, QuotedWord, testing::ValuesIn(quotedWords), rowName<Quoted>);

// The characters a message names by code point, range by range: both ends of each, and nothing just
// past them.
struct InvisibleRange {
  char32_t first, last;
};

// How GoogleTest prints a range, in its messages and in the list of tests.
void PrintTo(const InvisibleRange& range, std::ostream* out) {
  *out << sim::codePointName(range.first) << " to " << sim::codePointName(range.last);
}

class InvisibleCharacters : public testing::TestWithParam<InvisibleRange> {};

std::string utf8Of(char32_t codePoint) {
  std::string utf8;
  sim::appendUtf8(utf8, codePoint);
  return utf8;
}

std::string codePointTag(char32_t codePoint) { return "<" + sim::codePointName(codePoint) + ">"; }

TEST_P(InvisibleCharacters, AreShownByCodePointFromTheFirstToTheLastAndNoFurther) {
  const InvisibleRange range = GetParam();
  EXPECT_EQ(sim::shownInMessage(utf8Of(range.first)), codePointTag(range.first));
  EXPECT_EQ(sim::shownInMessage(utf8Of(range.last)), codePointTag(range.last));
  // Shown as itself, or as \xNN when it is a control character.
  for (const char32_t outside : {range.first - 1, range.last + 1})
    EXPECT_EQ(sim::shownInMessage(utf8Of(outside)).find("<U+"), std::string::npos) << codePointTag(outside);
}

const InvisibleRange invisibleRanges[] = {
    {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
    {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x206F},   {0x2800, 0x2800},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    {0xE0100, 0xE01EF},
};

std::string rangeName(const testing::TestParamInfo<InvisibleRange>& info) {
  char name[32];
  if (info.param.first == info.param.last)
    std::snprintf(name, sizeof name, "U%04X", unsigned(info.param.first));
  else
    std::snprintf(name, sizeof name, "U%04X_to_U%04X", unsigned(info.param.first), unsigned(info.param.last));
  return name;
}

INSTANTIATE_TEST_SUITE_P(Ranges, InvisibleCharacters, testing::ValuesIn(invisibleRanges), rangeName);

}  // namespace

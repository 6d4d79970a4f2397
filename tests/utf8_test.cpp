// UTF-8's byte rules (cp1251.h), by which the plug-in's texts, the session player and its tests' terminal
// read UTF-8: the length a lead byte gives, which bytes go on a sequence, and the reader that follows
// them. The truth is Unicode's table of well-formed byte sequences, by hand, and the standard
// library's own UTF-8 writer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cwchar>
#include <locale>
#include <string>

#include "cp1251.h"

namespace {

// The first bytes of Unicode's table of well-formed sequences (Table 3-7), at the ends of each range,
// and the bytes it leaves out.
struct Byte {
  unsigned value;
  std::size_t length;  // of the sequence it starts, 0 for none
  bool continuation;
};

// clang-format off
const Byte bytes[] = {
    {0x00, 1, false}, {0x41, 1, false}, {0x7F, 1, false},
    {0x80, 0, true}, {0xA0, 0, true}, {0xBF, 0, true},
    {0xC0, 0, false}, {0xC1, 0, false},  // only overlong forms would start so
    {0xC2, 2, false}, {0xD0, 2, false}, {0xDF, 2, false},
    {0xE0, 3, false}, {0xED, 3, false}, {0xEF, 3, false},
    {0xF0, 4, false}, {0xF4, 4, false},
    {0xF5, 0, false}, {0xF7, 0, false},  // past U+10FFFF
    {0xF8, 0, false}, {0xFB, 0, false}, {0xFC, 0, false}, {0xFE, 0, false}, {0xFF, 0, false},
};
// clang-format on

TEST(Utf8Bytes, ALeadByteGivesItsSequencesLengthAndAContinuationStartsNone) {
  for (const Byte& row : bytes) {
    SCOPED_TRACE("byte " + std::to_string(row.value));
    const auto byte = static_cast<unsigned char>(row.value);
    EXPECT_EQ(cp1251::utf8SequenceLength(byte), row.length);
    EXPECT_EQ(cp1251::isUtf8Continuation(byte), row.continuation);
  }
}

// Every code point as the library writes it: its first byte gives its length, every other byte goes
// on, and the reader reads it back. A byte no code point starts with starts nothing, and one that goes
// on none is no continuation.
TEST(Utf8Bytes, EveryCodePointTheLibraryWritesIsReadBack) {
  using Writer = std::codecvt<char32_t, char, std::mbstate_t>;
  const Writer& writer = std::use_facet<Writer>(std::locale::classic());
  bool starts[256] = {}, goesOn[256] = {};
  std::size_t wrong = 0;
  for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;  // surrogates are no code points of text
    std::mbstate_t state{};
    const char32_t* fromNext = nullptr;
    char written[4] = {};
    char* toNext = nullptr;
    ASSERT_EQ(writer.out(state, &codePoint, &codePoint + 1, fromNext, written, written + 4, toNext),
              Writer::ok);
    const std::size_t length = std::size_t(toNext - written);
    starts[static_cast<unsigned char>(written[0])] = true;
    for (std::size_t i = 1; i < length; ++i) goesOn[static_cast<unsigned char>(written[i])] = true;
    char32_t read = 0;
    const bool right = cp1251::utf8SequenceLength(static_cast<unsigned char>(written[0])) == length &&
                       cp1251::decodeUtf8(written, length, 0, read) == length && read == codePoint;
    if (!right && wrong++ < 5) ADD_FAILURE() << "U+" << std::hex << unsigned(codePoint);
  }
  EXPECT_EQ(wrong, 0u);
  for (unsigned value = 0; value < 256; ++value) {
    SCOPED_TRACE("byte " + std::to_string(value));
    const auto byte = static_cast<unsigned char>(value);
    EXPECT_EQ(cp1251::utf8SequenceLength(byte) != 0, starts[value]);
    EXPECT_EQ(cp1251::isUtf8Continuation(byte), goesOn[value]);
  }
}

// The reader stops at the bound it is given, not at a NUL: the session player's terminal hands it
// buffers that may end inside a letter.
TEST(Windows1251, ASequenceCutByTheBoundIsMalformed) {
  const char bytes[] = "\xD0\x9F\xE2\x80\xA6";  // "П…"
  struct Case {
    std::size_t size, at, length;
    char32_t codePoint;
  };
  const Case cases[] = {{5, 0, 2, 0x041F}, {1, 0, 0, 0}, {5, 2, 3, 0x2026}, {4, 2, 0, 0}, {3, 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", at " + std::to_string(c.at));
    char32_t codePoint = 0;
    EXPECT_EQ(cp1251::decodeUtf8(bytes, c.size, c.at, codePoint), c.length);
    if (c.length != 0) {
      EXPECT_EQ(codePoint, c.codePoint);
    }
  }
}

}  // namespace

// UTF-8 (utf8.h), by which the plug-in's texts, the session player, its key reader and its tests'
// terminal read and write it: the length a lead byte gives, which bytes go on a sequence, the reader
// that follows them and refuses what the standard refuses, and the writer. The truth is Unicode's
// table of well-formed byte sequences, by hand, and the standard library's own UTF-8 writer.
#include "utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <locale>
#include <string>

#include "row_names.h"
#include "utf8_edges.h"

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
    EXPECT_EQ(utf8::sequenceLength(byte), row.length);
    EXPECT_EQ(utf8::isContinuation(byte), row.continuation);
  }
}

// Every code point as the library writes it: its first byte gives its length, every other byte goes
// on, the reader reads it back, and the writer writes the same bytes. A byte no code point starts with
// starts nothing, and one that goes on none is no continuation.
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
    char ours[utf8::maxSequenceLength] = {};
    const bool right = utf8::sequenceLength(static_cast<unsigned char>(written[0])) == length &&
                       utf8::decode(std::string_view(written, length), 0, read) == length &&
                       read == codePoint && utf8::encodedLength(codePoint) == length &&
                       utf8::encode(codePoint, ours) == length && std::memcmp(ours, written, length) == 0;
    if (!right && wrong++ < 5) ADD_FAILURE() << "U+" << std::hex << unsigned(codePoint);
  }
  EXPECT_EQ(wrong, 0u);
  for (unsigned value = 0; value < 256; ++value) {
    SCOPED_TRACE("byte " + std::to_string(value));
    const auto byte = static_cast<unsigned char>(value);
    EXPECT_EQ(utf8::sequenceLength(byte) != 0, starts[value]);
    EXPECT_EQ(utf8::isContinuation(byte), goesOn[value]);
  }
}

using utf8_edges::Malformed;
using utf8_edges::WellFormed;

class WellFormedUtf8 : public testing::TestWithParam<WellFormed> {};

TEST_P(WellFormedUtf8, IsReadAsItsCodePointAndWrittenBackTheSame) {
  const WellFormed& row = GetParam();
  char32_t codePoint = ~char32_t(0);
  EXPECT_EQ(utf8::decode(row.bytes, 0, codePoint), row.bytes.size());
  EXPECT_EQ(codePoint, row.codePoint);
  // The shortest form is the one written.
  std::string written;
  utf8::append(written, row.codePoint);
  EXPECT_EQ(written, row.bytes);
  EXPECT_EQ(utf8::encodedLength(row.codePoint), row.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Edges, WellFormedUtf8, testing::ValuesIn(utf8_edges::wellFormed),
                         rowName<WellFormed>);

class MalformedUtf8 : public testing::TestWithParam<Malformed> {};

// The plug-in's texts, converted at compile time, go by the same reader: what it refuses stops the
// compilation.
TEST_P(MalformedUtf8, IsReadAsNothing) {
  const std::string bytes = GetParam().bytes;
  char32_t codePoint = U'?';
  EXPECT_EQ(utf8::decode(bytes, 0, codePoint), 0u);
  EXPECT_EQ(codePoint, U'?');  // left as it was
  // Nor after a letter: the reader reads where it is told.
  EXPECT_EQ(utf8::decode("\xD0\x96" + bytes, 2, codePoint), 0u);
}

INSTANTIATE_TEST_SUITE_P(Edges, MalformedUtf8, testing::ValuesIn(utf8_edges::malformed), rowName<Malformed>);

TEST(Utf8Decoding, ASequenceIsReadWhereItStands) {
  const std::string text = "a\xD0\x96\xE2\x80\xA6";  // "aЖ…"
  char32_t codePoint = 0;
  EXPECT_EQ(utf8::decode(text, 1, codePoint), 2u);
  EXPECT_EQ(codePoint, 0x0416u);
  EXPECT_EQ(utf8::decode(text, 3, codePoint), 3u);
  EXPECT_EQ(codePoint, 0x2026u);
  EXPECT_EQ(utf8::decode(text, 2, codePoint), 0u);            // inside the Ж
  EXPECT_EQ(utf8::decode(text, text.size(), codePoint), 0u);  // past the end
}

// The reader stops at the bound it is given, not at a NUL: the session player's terminal hands it
// buffers that may end inside a letter.
TEST(Utf8Decoding, ASequenceCutByTheBoundIsMalformed) {
  const char bytes[] = "\xD0\x9F\xE2\x80\xA6";  // "П…"
  struct Case {
    std::size_t size, at, length;
    char32_t codePoint;
  };
  const Case cases[] = {{5, 0, 2, 0x041F}, {1, 0, 0, 0}, {5, 2, 3, 0x2026}, {4, 2, 0, 0}, {3, 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", at " + std::to_string(c.at));
    char32_t codePoint = 0;
    EXPECT_EQ(utf8::decode(std::string_view(bytes, c.size), c.at, codePoint), c.length);
    if (c.length != 0) {
      EXPECT_EQ(codePoint, c.codePoint);
    }
  }
}

// The reader and the writer in constant expressions, as the plug-in's texts need them.
constexpr char32_t decodedAtCompileTime(const char* bytes, std::size_t size) {
  char32_t codePoint = 0;
  return utf8::decode(std::string_view(bytes, size), 0, codePoint) == size ? codePoint : 0;
}
static_assert(decodedAtCompileTime("\xD0\x96", 2) == 0x0416, "Ж");
static_assert(decodedAtCompileTime("\xE0\x80\x80", 3) == 0, "an overlong NUL");
constexpr char lastByteWritten(char32_t codePoint) {
  char out[utf8::maxSequenceLength] = {};
  const std::size_t length = utf8::encode(codePoint, out);
  return out[length - 1];
}
static_assert(lastByteWritten(0x10FFFF) == '\xBF', "the last code point's last byte");

}  // namespace

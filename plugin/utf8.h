// UTF-8 as Unicode defines it, for every reader and writer of it in the project: the plug-in, which
// converts its texts at compile time, the session player, its key reader and its tests' terminal. As in
// Go's unicode/utf8, the table of lead bytes, the range each lets its second byte take, decoding,
// encoding and lengths stand side by side, so that what is well-formed is decided here alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

constexpr char32_t replacementCharacter = 0xFFFD;  // stands for a character that cannot be given
constexpr std::size_t maxSequenceLength = 4;

// Unicode's table of well-formed sequences (Table 3-7) by their lead bytes. The second byte's range
// is narrower than a continuation's after E0 and F0, which would otherwise start overlong forms, after
// ED, which would start the surrogates, and after F4, which would start code points past U+10FFFF.
// Every later byte is any continuation. The bytes the table leaves out start no sequence: the
// continuation bytes, C0 and C1, which could only start an overlong form, and F5 to FF.
struct LeadBytes {
  unsigned char first, last;
  std::size_t length;
  unsigned char secondLowest, secondHighest;
};
// clang-format off
inline constexpr LeadBytes leadBytes[] = {
    {0x00, 0x7F, 1, 0, 0},
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
};
// clang-format on

// The row of leadBytes that `lead` starts, or nullptr when it starts none.
constexpr const LeadBytes* leadRow(unsigned char lead) {
  for (const LeadBytes& row : leadBytes)
    if (lead >= row.first && lead <= row.last) return &row;
  return nullptr;
}

// Whether the byte goes on a sequence (10xxxxxx) rather than starting one.
constexpr bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many bytes the sequence that `lead` starts holds, 1 to 4; 0 for a byte that starts none.
constexpr std::size_t sequenceLength(unsigned char lead) {
  const LeadBytes* row = leadRow(lead);
  return row == nullptr ? 0 : row->length;
}

// Reads the sequence at text[at] by the standard's rules: the shortest form, no surrogate, nothing
// past U+10FFFF, and not past the text's end, which may cut a letter (a terminal's buffer may end
// inside one). Returns its length in bytes, with `codePoint` set; 0 when it is malformed, with
// `codePoint` left as it was.
constexpr std::size_t decode(std::string_view text, std::size_t at, char32_t& codePoint) {
  if (at >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[at]);
  const LeadBytes* row = leadRow(lead);
  if (row == nullptr || row->length > text.size() - at) return 0;
  if (row->length == 1) {
    codePoint = lead;
    return 1;
  }
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < row->secondLowest || second > row->secondHighest) return 0;
  char32_t value = lead & (0x7F >> row->length);  // the bits after the length's marker
  for (std::size_t i = 1; i < row->length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!isContinuation(next)) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  codePoint = value;
  return row->length;
}

// How many bytes encode writes for the code point.
constexpr std::size_t encodedLength(char32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Writes the code point's shortest form into `out`; returns its length in bytes.
constexpr std::size_t encode(char32_t codePoint, char (&out)[maxSequenceLength]) {
  const std::size_t length = encodedLength(codePoint);
  if (length == 1) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  constexpr unsigned char lengthMarker[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (std::size_t i = length - 1; i > 0; --i, codePoint >>= 6)
    out[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
  out[0] = static_cast<char>(lengthMarker[length] | codePoint);
  return length;
}

inline void append(std::string& out, char32_t codePoint) {
  char bytes[maxSequenceLength] = {};
  out.append(bytes, encode(codePoint, bytes));
}

}  // namespace utf8

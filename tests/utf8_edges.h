// Sequences at the edges of Unicode's table of well-formed UTF-8 (Table 3-7), written out by hand, and
// the bytes around them that are no sequence: rows for the tests of the UTF-8 reader and writer
// (tests/utf8_test.cpp) and of the session player's conversion to the host's code page
// (sim/tests/text_test.cpp), which must agree on what is well-formed.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

namespace utf8_edges {

// Each row is named by what it shows, uniquely (GoogleTest refuses the run otherwise).
struct WellFormed {
  const char* name;
  std::string bytes;
  char32_t codePoint;
  int cp1251Byte;  // what the host gets for it, or -1 when it is refused with the code point named
};

// clang-format off
inline const WellFormed wellFormed[] = {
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

// Bytes that are no sequence: a continuation byte alone or missing, a sequence cut by the text's end,
// overlong forms of each length (the shortest, NUL, and the longest), the surrogates' ends and what
// lies past Unicode.
struct Malformed {
  const char* name;
  const char* bytes;
};

// clang-format off
inline const Malformed malformed[] = {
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
    {"overlong_nul_in_three_bytes", "\xE0\x80\x80"},
    {"overlong_u0041_in_three_bytes", "\xE0\x81\x81"},
    {"overlong_u07ff", "\xE0\x9F\xBF"},
    {"overlong_nul_in_four_bytes", "\xF0\x80\x80\x80"},
    {"overlong_uffff", "\xF0\x8F\xBF\xBF"},
    {"first_surrogate_ud800", "\xED\xA0\x80"},
    {"last_surrogate_udfff", "\xED\xBF\xBF"},
    {"past_unicode_u110000", "\xF4\x90\x80\x80"},
    {"past_unicode_from_f5", "\xF5\x80\x80\x80"},
    {"five_byte_lead", "\xF8\x90\x80\x80\x80"},
};
// clang-format on

// A row's bytes in hex, so that a failure's message sends no control byte to the terminal.
inline void printBytes(const std::string& bytes, std::ostream* out) {
  for (char byte : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(static_cast<unsigned char>(byte)));
    *out << hex;
  }
}
inline void PrintTo(const WellFormed& row, std::ostream* out) { printBytes(row.bytes, out); }
inline void PrintTo(const Malformed& row, std::ostream* out) { printBytes(row.bytes, out); }

}  // namespace utf8_edges

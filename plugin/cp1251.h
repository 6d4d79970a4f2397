// Windows-1251, the code page of the game client's chat and dialogs, and the conversion from UTF-8.
// The plug-in converts its texts at compile time, so the sources show the letters while the binary
// holds the client's bytes; the session player converts at run time in both directions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utf8.h"

namespace cp1251 {

// Unicode code points of the bytes 0x80 to 0xFF; 0 marks 0x98, which the code page leaves unassigned.
constexpr char32_t upperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0: А to Я
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0: а to я
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
};

// The code point of one byte; 0 for the unassigned 0x98.
constexpr char32_t decodeByte(unsigned char code) {
  return code < 0x80 ? char32_t(code) : upperHalf[code - 0x80];
}

// The byte for a code point, or -1 when the code page has no such letter.
constexpr int encodeCodePoint(char32_t codePoint) {
  if (codePoint < 0x80) return int(codePoint);
  for (int i = 0; i < 128; ++i)
    if (upperHalf[i] != 0 && upperHalf[i] == codePoint) return 0x80 + i;
  return -1;
}

// A text converted at compile time, NUL-terminated; `size` excludes the NUL.
template <std::size_t Capacity>
struct Text {
  char bytes[Capacity]{};
  std::size_t size = 0;
  constexpr const char* c_str() const { return bytes; }
};

// fromUtf8("Подсчёт") in a constant expression yields the Windows-1251 bytes; a letter the code page
// lacks, or malformed UTF-8, stops the compilation.
template <std::size_t N>
constexpr Text<N> fromUtf8(const char (&letters)[N]) {
  Text<N> text;
  for (std::size_t at = 0; at + 1 < N;) {
    char32_t codePoint = 0;
    const std::size_t length = utf8::decode(std::string_view(letters, N - 1), at, codePoint);
    if (length == 0) throw "malformed UTF-8";
    const int code = encodeCodePoint(codePoint);
    if (code < 0) throw "letter missing from Windows-1251";
    text.bytes[text.size++] = static_cast<char>(code);
    at += length;
  }
  return text;
}

}  // namespace cp1251

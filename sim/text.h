// The script and the output are UTF-8; the host holds the client's Windows-1251 bytes.
#pragma once

#include <string>

namespace sim {

// False when the text is not UTF-8 or holds a letter the code page lacks; `missing` is then that
// letter's code point, or 0 for malformed UTF-8.
bool utf8ToCp1251(const std::string& utf8, std::string& bytes, char32_t& missing);

// The one byte the code page leaves unassigned comes out as U+FFFD.
std::string cp1251ToUtf8(const std::string& bytes);

void appendUtf8(std::string& out, char32_t codePoint);

// The value of one hex digit, either case; -1 for any other character.
int hexDigitValue(char c);

}  // namespace sim

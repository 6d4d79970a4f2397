#include "text.h"

#include "cp1251.h"

namespace sim {

namespace {
constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t lastCodePoint = 0x10FFFF;
constexpr char32_t firstSurrogate = 0xD800, lastSurrogate = 0xDFFF;
// The smallest code point that needs a sequence of each length, by length.
constexpr char32_t shortestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
}  // namespace

std::size_t readUtf8(const std::string& text, std::size_t at, char32_t& codePoint) {
  const std::size_t length = cp1251::decodeUtf8(text.data(), text.size(), at, codePoint);
  if (length == 0 || codePoint < shortestOfLength[length] || codePoint > lastCodePoint ||
      (codePoint >= firstSurrogate && codePoint <= lastSurrogate))
    return 0;
  return length;
}

bool utf8ToCp1251(const std::string& utf8, std::string& bytes, char32_t& missing) {
  bytes.clear();
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t codePoint = 0;
    const std::size_t length = readUtf8(utf8, at, codePoint);
    // A NUL would cut the host's string short.
    if (length == 0 || codePoint == 0) {
      missing = 0;
      return false;
    }
    const int byte = cp1251::encodeCodePoint(codePoint);
    if (byte < 0) {
      missing = codePoint;
      return false;
    }
    bytes.push_back(static_cast<char>(byte));
    at += length;
  }
  return true;
}

std::string cp1251ToUtf8(const std::string& bytes) {
  std::string utf8;
  for (char byte : bytes) {
    const char32_t codePoint = cp1251::decodeByte(static_cast<unsigned char>(byte));
    appendUtf8(utf8, codePoint == 0 && byte != '\0' ? replacementCharacter : codePoint);
  }
  return utf8;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace sim

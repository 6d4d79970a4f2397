#include "text.h"

#include <cstdio>
#include <iterator>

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

std::size_t utf8Length(char32_t codePoint) {
  std::size_t length = 1;
  while (length + 1 < std::size(shortestOfLength) && codePoint >= shortestOfLength[length + 1]) ++length;
  return length;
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

bool isControlCharacter(char32_t codePoint) {
  constexpr char32_t firstPrintable = 0x20, del = 0x7F, firstC1 = 0x80, pastC1 = 0xA0;
  return codePoint < firstPrintable || codePoint == del || (codePoint >= firstC1 && codePoint < pastC1);
}

namespace {
struct CodePointRange {
  char32_t first, last;
};
// Sorted, for the binary search. The format characters are Unicode 15's category Cf whole.
constexpr CodePointRange invisibleRanges[] = {
    {0x00A0, 0x00A0},    // no-break space
    {0x00AD, 0x00AD},    // soft hyphen
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x0600, 0x0605},    // Arabic number signs
    {0x061C, 0x061C},    // Arabic letter mark
    {0x06DD, 0x06DD},    // Arabic end of ayah
    {0x070F, 0x070F},    // Syriac abbreviation mark
    {0x0890, 0x0891},    // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},    // Arabic disputed end of ayah
    {0x115F, 0x1160},    // Hangul fillers
    {0x1680, 0x1680},    // Ogham space mark
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
    {0x2000, 0x200F},    // the spaces of the punctuation block, zero-width characters, direction marks
    {0x2028, 0x202F},    // line and paragraph separators, direction embeddings, narrow no-break space
    {0x205F, 0x206F},    // medium mathematical space, word joiner, invisible operators, isolates
    {0x2800, 0x2800},    // braille blank
    {0x3000, 0x3000},    // ideographic space
    {0x3164, 0x3164},    // Hangul filler
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFEFF, 0xFEFF},    // byte order mark, zero-width no-break space
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0x110BD, 0x110BD},  // Kaithi number sign
    {0x110CD, 0x110CD},  // Kaithi number sign above
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0001, 0xE0001},  // language tag
    {0xE0020, 0xE007F},  // tag characters
    {0xE0100, 0xE01EF},  // variation selectors supplement
};

constexpr bool inOrderAndApart(const CodePointRange* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first)) return false;
  return true;
}
static_assert(inOrderAndApart(invisibleRanges, std::size(invisibleRanges)),
              "the search needs the ranges sorted");
}  // namespace

bool isInvisibleCharacter(char32_t codePoint) {
  std::size_t low = 0, high = std::size(invisibleRanges);
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (codePoint < invisibleRanges[middle].first)
      high = middle;
    else if (codePoint > invisibleRanges[middle].last)
      low = middle + 1;
    else
      return true;
  }
  return false;
}

void appendEscapedBytes(std::string& out, const std::string& text, std::size_t at, std::size_t length) {
  for (const std::size_t end = at + length; at < end; ++at) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(static_cast<unsigned char>(text[at])));
    out += escaped;
  }
}

std::string codePointName(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", unsigned(codePoint));
  return name;
}

namespace {

// Appends how a message shows the character at text[at], and returns its length in bytes; a byte that
// is not UTF-8 is one character of its own.
std::size_t appendShown(std::string& out, const std::string& text, std::size_t at) {
  char32_t codePoint = 0;
  const std::size_t length = readUtf8(text, at, codePoint);
  if (length == 0) {
    appendEscapedBytes(out, text, at, 1);
    return 1;
  }
  if (isControlCharacter(codePoint))
    appendEscapedBytes(out, text, at, length);
  else if (isInvisibleCharacter(codePoint))
    out += "<" + codePointName(codePoint) + ">";
  else
    out.append(text, at, length);
  return length;
}

// Letters on the screen: every escape is ASCII, every other character one letter.
std::size_t lettersIn(const std::string& shownText) {
  std::size_t letters = 0;
  for (char c : shownText)
    if (!cp1251::isUtf8Continuation(static_cast<unsigned char>(c))) ++letters;
  return letters;
}

// Steps `at` past the character there, and returns in how many letters a message shows it.
std::size_t stepShown(const std::string& text, std::size_t& at) {
  std::string shown;
  at += appendShown(shown, text, at);
  return lettersIn(shown);
}

}  // namespace

std::string shownInMessage(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) at += appendShown(out, text, at);
  return out;
}

std::string quotedInMessage(const std::string& word, std::size_t focus) {
  constexpr std::size_t quotedLetters = 40;
  constexpr std::size_t lettersBeforeFocus = 16;
  const std::string ellipsis = "…";

  // The shown part from byte `from` on, in at most `room` letters; `end` is where it stops.
  auto shownPart = [&word](std::size_t from, std::size_t room, std::size_t& end) {
    std::string part, next;
    std::size_t letters = 0;
    for (end = from; end < word.size(); part += next) {
      next.clear();
      const std::size_t length = appendShown(next, word, end);
      letters += lettersIn(next);
      if (letters > room) break;
      end += length;
    }
    return part;
  };
  std::size_t end = 0;
  const std::string whole = shownPart(0, quotedLetters, end);
  if (end == word.size()) return "\"" + whole + "\"";

  // From the start, unless that leaves the focus out: then from a few letters before it.
  std::size_t start = 0, lettersBefore = 0, lettersFromStart = 0;
  for (std::size_t at = 0; at < focus && at < word.size();) {
    const std::size_t letters = stepShown(word, at);
    lettersBefore += letters;
    for (lettersFromStart += letters; lettersFromStart > lettersBeforeFocus;)
      lettersFromStart -= stepShown(word, start);
  }
  if (lettersBefore + lettersBeforeFocus <= quotedLetters) start = 0;

  const std::size_t ellipses = start > 0 ? 2 : 1;
  std::string part = (start > 0 ? ellipsis : "") + shownPart(start, quotedLetters - ellipses, end);
  if (end < word.size()) part += ellipsis;
  return "\"" + part + "\" (" + std::to_string(word.size()) + " bytes)";
}

std::size_t firstMalformedByte(const std::string& text) {
  char32_t codePoint = 0;
  std::size_t at = 0;
  for (std::size_t length; at < text.size() && (length = readUtf8(text, at, codePoint)) > 0;) at += length;
  return at;
}

}  // namespace sim

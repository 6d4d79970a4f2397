#include "text.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "cp1251.h"
#include "utf8.h"

namespace sim {

bool utf8ToCp1251(const std::string& letters, std::string& bytes, char32_t& missing) {
  bytes.clear();
  for (std::size_t at = 0; at < letters.size();) {
    char32_t codePoint = 0;
    const std::size_t length = utf8::decode(letters, at, codePoint);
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
  std::string letters;
  for (char byte : bytes) {
    const char32_t codePoint = cp1251::decodeByte(static_cast<unsigned char>(byte));
    utf8::append(letters, codePoint == 0 && byte != '\0' ? utf8::replacementCharacter : codePoint);
  }
  return letters;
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

constexpr bool inOrderAndApart(const CodePointRange* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first)) return false;
  return true;
}

template <std::size_t count>
bool inRanges(const CodePointRange (&ranges)[count], char32_t codePoint) {
  std::size_t low = 0, high = count;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (codePoint < ranges[middle].first)
      high = middle;
    else if (codePoint > ranges[middle].last)
      low = middle + 1;
    else
      return true;
  }
  return false;
}

// Sorted, for the binary search. The format characters are Unicode 15's category Cf whole, and the
// default-ignorable code points all of them, those not yet assigned too: Unicode keeps them for
// characters that draw nothing.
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
    {0xFFF0, 0xFFFB},    // kept for default-ignorables, interlinear annotation
    {0x110BD, 0x110BD},  // Kaithi number sign
    {0x110CD, 0x110CD},  // Kaithi number sign above
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0000, 0xE0FFF},  // tags, variation selectors supplement, and the code points kept around them
};
static_assert(inOrderAndApart(invisibleRanges, std::size(invisibleRanges)),
              "the search needs the ranges sorted");

// Unicode 15's categories Mn, Mc and Me whole, sorted: the marks that draw onto the letter before
// them.
// clang-format off
constexpr CodePointRange combiningMarkRanges[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0711, 0x0711},
    {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3}, {0x07FD, 0x07FD}, {0x0816, 0x0819},
    {0x081B, 0x0823}, {0x0825, 0x0827}, {0x0829, 0x082D}, {0x0859, 0x085B}, {0x0898, 0x089F},
    {0x08CA, 0x08E1}, {0x08E3, 0x0903}, {0x093A, 0x093C}, {0x093E, 0x094F}, {0x0951, 0x0957},
    {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09BC}, {0x09BE, 0x09C4}, {0x09C7, 0x09C8},
    {0x09CB, 0x09CD}, {0x09D7, 0x09D7}, {0x09E2, 0x09E3}, {0x09FE, 0x09FE}, {0x0A01, 0x0A03},
    {0x0A3C, 0x0A3C}, {0x0A3E, 0x0A42}, {0x0A47, 0x0A48}, {0x0A4B, 0x0A4D}, {0x0A51, 0x0A51},
    {0x0A70, 0x0A71}, {0x0A75, 0x0A75}, {0x0A81, 0x0A83}, {0x0ABC, 0x0ABC}, {0x0ABE, 0x0AC5},
    {0x0AC7, 0x0AC9}, {0x0ACB, 0x0ACD}, {0x0AE2, 0x0AE3}, {0x0AFA, 0x0AFF}, {0x0B01, 0x0B03},
    {0x0B3C, 0x0B3C}, {0x0B3E, 0x0B44}, {0x0B47, 0x0B48}, {0x0B4B, 0x0B4D}, {0x0B55, 0x0B57},
    {0x0B62, 0x0B63}, {0x0B82, 0x0B82}, {0x0BBE, 0x0BC2}, {0x0BC6, 0x0BC8}, {0x0BCA, 0x0BCD},
    {0x0BD7, 0x0BD7}, {0x0C00, 0x0C04}, {0x0C3C, 0x0C3C}, {0x0C3E, 0x0C44}, {0x0C46, 0x0C48},
    {0x0C4A, 0x0C4D}, {0x0C55, 0x0C56}, {0x0C62, 0x0C63}, {0x0C81, 0x0C83}, {0x0CBC, 0x0CBC},
    {0x0CBE, 0x0CC4}, {0x0CC6, 0x0CC8}, {0x0CCA, 0x0CCD}, {0x0CD5, 0x0CD6}, {0x0CE2, 0x0CE3},
    {0x0CF3, 0x0CF3}, {0x0D00, 0x0D03}, {0x0D3B, 0x0D3C}, {0x0D3E, 0x0D44}, {0x0D46, 0x0D48},
    {0x0D4A, 0x0D4D}, {0x0D57, 0x0D57}, {0x0D62, 0x0D63}, {0x0D81, 0x0D83}, {0x0DCA, 0x0DCA},
    {0x0DCF, 0x0DD4}, {0x0DD6, 0x0DD6}, {0x0DD8, 0x0DDF}, {0x0DF2, 0x0DF3}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC}, {0x0EC8, 0x0ECE},
    {0x0F18, 0x0F19}, {0x0F35, 0x0F35}, {0x0F37, 0x0F37}, {0x0F39, 0x0F39}, {0x0F3E, 0x0F3F},
    {0x0F71, 0x0F84}, {0x0F86, 0x0F87}, {0x0F8D, 0x0F97}, {0x0F99, 0x0FBC}, {0x0FC6, 0x0FC6},
    {0x102B, 0x103E}, {0x1056, 0x1059}, {0x105E, 0x1060}, {0x1062, 0x1064}, {0x1067, 0x106D},
    {0x1071, 0x1074}, {0x1082, 0x108D}, {0x108F, 0x108F}, {0x109A, 0x109D}, {0x135D, 0x135F},
    {0x1712, 0x1715}, {0x1732, 0x1734}, {0x1752, 0x1753}, {0x1772, 0x1773}, {0x17B4, 0x17D3},
    {0x17DD, 0x17DD}, {0x180B, 0x180D}, {0x180F, 0x180F}, {0x1885, 0x1886}, {0x18A9, 0x18A9},
    {0x1920, 0x192B}, {0x1930, 0x193B}, {0x1A17, 0x1A1B}, {0x1A55, 0x1A5E}, {0x1A60, 0x1A7C},
    {0x1A7F, 0x1A7F}, {0x1AB0, 0x1ACE}, {0x1B00, 0x1B04}, {0x1B34, 0x1B44}, {0x1B6B, 0x1B73},
    {0x1B80, 0x1B82}, {0x1BA1, 0x1BAD}, {0x1BE6, 0x1BF3}, {0x1C24, 0x1C37}, {0x1CD0, 0x1CD2},
    {0x1CD4, 0x1CE8}, {0x1CED, 0x1CED}, {0x1CF4, 0x1CF4}, {0x1CF7, 0x1CF9}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20F0}, {0x2CEF, 0x2CF1}, {0x2D7F, 0x2D7F}, {0x2DE0, 0x2DFF}, {0x302A, 0x302F},
    {0x3099, 0x309A}, {0xA66F, 0xA672}, {0xA674, 0xA67D}, {0xA69E, 0xA69F}, {0xA6F0, 0xA6F1},
    {0xA802, 0xA802}, {0xA806, 0xA806}, {0xA80B, 0xA80B}, {0xA823, 0xA827}, {0xA82C, 0xA82C},
    {0xA880, 0xA881}, {0xA8B4, 0xA8C5}, {0xA8E0, 0xA8F1}, {0xA8FF, 0xA8FF}, {0xA926, 0xA92D},
    {0xA947, 0xA953}, {0xA980, 0xA983}, {0xA9B3, 0xA9C0}, {0xA9E5, 0xA9E5}, {0xAA29, 0xAA36},
    {0xAA43, 0xAA43}, {0xAA4C, 0xAA4D}, {0xAA7B, 0xAA7D}, {0xAAB0, 0xAAB0}, {0xAAB2, 0xAAB4},
    {0xAAB7, 0xAAB8}, {0xAABE, 0xAABF}, {0xAAC1, 0xAAC1}, {0xAAEB, 0xAAEF}, {0xAAF5, 0xAAF6},
    {0xABE3, 0xABEA}, {0xABEC, 0xABED}, {0xFB1E, 0xFB1E}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0x101FD, 0x101FD}, {0x102E0, 0x102E0}, {0x10376, 0x1037A}, {0x10A01, 0x10A03}, {0x10A05, 0x10A06},
    {0x10A0C, 0x10A0F}, {0x10A38, 0x10A3A}, {0x10A3F, 0x10A3F}, {0x10AE5, 0x10AE6}, {0x10D24, 0x10D27},
    {0x10EAB, 0x10EAC}, {0x10EFD, 0x10EFF}, {0x10F46, 0x10F50}, {0x10F82, 0x10F85}, {0x11000, 0x11002},
    {0x11038, 0x11046}, {0x11070, 0x11070}, {0x11073, 0x11074}, {0x1107F, 0x11082}, {0x110B0, 0x110BA},
    {0x110C2, 0x110C2}, {0x11100, 0x11102}, {0x11127, 0x11134}, {0x11145, 0x11146}, {0x11173, 0x11173},
    {0x11180, 0x11182}, {0x111B3, 0x111C0}, {0x111C9, 0x111CC}, {0x111CE, 0x111CF}, {0x1122C, 0x11237},
    {0x1123E, 0x1123E}, {0x11241, 0x11241}, {0x112DF, 0x112EA}, {0x11300, 0x11303}, {0x1133B, 0x1133C},
    {0x1133E, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134D}, {0x11357, 0x11357}, {0x11362, 0x11363},
    {0x11366, 0x1136C}, {0x11370, 0x11374}, {0x11435, 0x11446}, {0x1145E, 0x1145E}, {0x114B0, 0x114C3},
    {0x115AF, 0x115B5}, {0x115B8, 0x115C0}, {0x115DC, 0x115DD}, {0x11630, 0x11640}, {0x116AB, 0x116B7},
    {0x1171D, 0x1172B}, {0x1182C, 0x1183A}, {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193B, 0x1193E},
    {0x11940, 0x11940}, {0x11942, 0x11943}, {0x119D1, 0x119D7}, {0x119DA, 0x119E0}, {0x119E4, 0x119E4},
    {0x11A01, 0x11A0A}, {0x11A33, 0x11A39}, {0x11A3B, 0x11A3E}, {0x11A47, 0x11A47}, {0x11A51, 0x11A5B},
    {0x11A8A, 0x11A99}, {0x11C2F, 0x11C36}, {0x11C38, 0x11C3F}, {0x11C92, 0x11CA7}, {0x11CA9, 0x11CB6},
    {0x11D31, 0x11D36}, {0x11D3A, 0x11D3A}, {0x11D3C, 0x11D3D}, {0x11D3F, 0x11D45}, {0x11D47, 0x11D47},
    {0x11D8A, 0x11D8E}, {0x11D90, 0x11D91}, {0x11D93, 0x11D97}, {0x11EF3, 0x11EF6}, {0x11F00, 0x11F01},
    {0x11F03, 0x11F03}, {0x11F34, 0x11F3A}, {0x11F3E, 0x11F42}, {0x13440, 0x13440}, {0x13447, 0x13455},
    {0x16AF0, 0x16AF4}, {0x16B30, 0x16B36}, {0x16F4F, 0x16F4F}, {0x16F51, 0x16F87}, {0x16F8F, 0x16F92},
    {0x16FE4, 0x16FE4}, {0x16FF0, 0x16FF1}, {0x1BC9D, 0x1BC9E}, {0x1CF00, 0x1CF2D}, {0x1CF30, 0x1CF46},
    {0x1D165, 0x1D169}, {0x1D16D, 0x1D172}, {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD},
    {0x1D242, 0x1D244}, {0x1DA00, 0x1DA36}, {0x1DA3B, 0x1DA6C}, {0x1DA75, 0x1DA75}, {0x1DA84, 0x1DA84},
    {0x1DA9B, 0x1DA9F}, {0x1DAA1, 0x1DAAF}, {0x1E000, 0x1E006}, {0x1E008, 0x1E018}, {0x1E01B, 0x1E021},
    {0x1E023, 0x1E024}, {0x1E026, 0x1E02A}, {0x1E08F, 0x1E08F}, {0x1E130, 0x1E136}, {0x1E2AE, 0x1E2AE},
    {0x1E2EC, 0x1E2EF}, {0x1E4EC, 0x1E4EF}, {0x1E8D0, 0x1E8D6}, {0x1E944, 0x1E94A}, {0xE0100, 0xE01EF},
};
// clang-format on
static_assert(inOrderAndApart(combiningMarkRanges, std::size(combiningMarkRanges)),
              "the search needs the ranges sorted");
}  // namespace

bool isInvisibleCharacter(char32_t codePoint) { return inRanges(invisibleRanges, codePoint); }

bool isCombiningMark(char32_t codePoint) { return inRanges(combiningMarkRanges, codePoint); }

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
// is not UTF-8 is one character of its own. `drawnBefore` says whether the character before it stands
// in the message as itself, which a combining mark needs to draw on; it is then set for the next one.
std::size_t appendShown(std::string& out, const std::string& text, std::size_t at, bool& drawnBefore) {
  char32_t codePoint = 0;
  const std::size_t length = utf8::decode(text, at, codePoint);
  const bool control = length == 0 || isControlCharacter(codePoint);
  const bool asItself =
      !control && !isInvisibleCharacter(codePoint) && (drawnBefore || !isCombiningMark(codePoint));
  drawnBefore = asItself;
  if (length == 0) {
    appendEscapedBytes(out, text, at, 1);
    return 1;
  }
  if (control)
    appendEscapedBytes(out, text, at, length);
  else if (asItself)
    out.append(text, at, length);
  else
    out += "<" + codePointName(codePoint) + ">";
  return length;
}

// Letters on the screen: every escape is ASCII, every other character one letter.
std::size_t lettersIn(const std::string& shownText) {
  std::size_t letters = 0;
  for (char c : shownText)
    if (!utf8::isContinuation(static_cast<unsigned char>(c))) ++letters;
  return letters;
}

// Steps `at` past the character there, and returns in how many letters a message shows it.
std::size_t stepShown(const std::string& text, std::size_t& at, bool& drawnBefore) {
  std::string shown;
  at += appendShown(shown, text, at, drawnBefore);
  return lettersIn(shown);
}

}  // namespace

std::string shownInMessage(const std::string& text) {
  std::string out;
  bool drawnBefore = false;
  for (std::size_t at = 0; at < text.size();) at += appendShown(out, text, at, drawnBefore);
  return out;
}

std::string quotedInMessage(const std::string& word, std::size_t focus) {
  constexpr std::size_t quotedLetters = 40;
  constexpr std::size_t lettersBeforeFocus = 16;
  const std::string ellipsis = "…";

  // The shown part from byte `from` on, in at most `room` letters; `end` is where it stops. What it
  // starts with follows the quote or the ellipsis, not the word's letter before it.
  auto shownPart = [&word](std::size_t from, std::size_t room, std::size_t& end) {
    std::string part, next;
    std::size_t letters = 0;
    bool drawnBefore = false;
    for (end = from; end < word.size(); part += next) {
      next.clear();
      const std::size_t length = appendShown(next, word, end, drawnBefore);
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
  bool drawnBeforeAt = false, drawnBeforeStart = false;
  for (std::size_t at = 0; at < focus && at < word.size();) {
    const std::size_t letters = stepShown(word, at, drawnBeforeAt);
    lettersBefore += letters;
    for (lettersFromStart += letters; lettersFromStart > lettersBeforeFocus;)
      lettersFromStart -= stepShown(word, start, drawnBeforeStart);
  }
  if (lettersBefore + lettersBeforeFocus <= quotedLetters) start = 0;

  const std::size_t ellipses = start > 0 ? 2 : 1;
  std::string part = (start > 0 ? ellipsis : "") + shownPart(start, quotedLetters - ellipses, end);
  if (end < word.size()) part += ellipsis;
  return "\"" + part + "\" (" + std::to_string(word.size()) + " bytes)";
}

namespace {

bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What a shell takes as it is, past a word's start ('#' starts a comment and '~' a home folder only
// there), but for ':', which parts a message's name from what follows it. A brace is a shell's word
// for a group of commands only alone.
bool plainInAName(unsigned char c, bool atStart, bool alone) {
  constexpr std::string_view plainPunctuation = "%+,-./@]_";
  return isAsciiLetterOrDigit(c) || c >= 0x80 || plainPunctuation.find(char(c)) != std::string_view::npos ||
         (!atStart && (c == '#' || c == '~')) || (!alone && (c == '{' || c == '}'));
}

// What double quotes may hold as coreutils writes them: the characters that C's quotes and a shell's
// read alike, which leaves out '{', '}', and '#' or '~' anywhere but at the start.
bool plainInDoubleQuotes(unsigned char c, bool atStart) {
  constexpr std::string_view plainPunctuation = "%+,-./:@]_ '";
  return isAsciiLetterOrDigit(c) || c >= 0x80 || plainPunctuation.find(char(c)) != std::string_view::npos ||
         (atStart && (c == '#' || c == '~'));
}

}  // namespace

std::string nameInMessage(const std::string& name) {
  const std::string shown = shownInMessage(name);
  bool bare = !shown.empty(), doubleQuotes = true;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    const auto c = static_cast<unsigned char>(shown[at]);
    bare = bare && plainInAName(c, at == 0, shown.size() == 1);
    doubleQuotes = doubleQuotes && plainInDoubleQuotes(c, at == 0);
  }
  if (bare) return shown;
  if (doubleQuotes && shown.find('\'') != std::string::npos) return "\"" + shown + "\"";
  std::string quoted = "'";
  for (char c : shown) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::size_t firstMalformedByte(const std::string& text) {
  char32_t codePoint = 0;
  std::size_t at = 0;
  for (std::size_t length; at < text.size() && (length = utf8::decode(text, at, codePoint)) > 0;)
    at += length;
  return at;
}

}  // namespace sim

// The script's UTF-8 and the host's Windows-1251: converting both ways, by the standard's rules for
// UTF-8 (utf8.h, tested in tests/utf8_test.cpp), and how a message shows what it quotes.
#include "text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "printable.h"
#include "row_names.h"
#include "utf8.h"
#include "utf8_edges.h"

#if defined(CORVANE_TESTS_WITH_ICU)
#include <unicode/uchar.h>
#endif

namespace {

using utf8_edges::Malformed;
using utf8_edges::WellFormed;

// What the UTF-8 reader reads (tests/utf8_test.cpp) goes to the host as its letter of the code page,
// or is refused with its code point named.
class WellFormedUtf8 : public testing::TestWithParam<WellFormed> {};

TEST_P(WellFormedUtf8, IsConvertedOrRefusedWithItsLetterNamed) {
  const WellFormed& row = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Edges, WellFormedUtf8, testing::ValuesIn(utf8_edges::wellFormed),
                         rowName<WellFormed>);

// What the UTF-8 reader refuses is refused with no letter to name, and a message points at it.
class MalformedUtf8 : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedUtf8, IsRefusedWithNoLetterNamed) {
  const std::string bytes = GetParam().bytes;
  std::string converted;
  char32_t missing = ~char32_t(0);
  EXPECT_FALSE(sim::utf8ToCp1251(bytes, converted, missing));
  EXPECT_EQ(missing, 0u);
  // What a message quoting the text points at.
  EXPECT_EQ(sim::firstMalformedByte("ok" + bytes), 2u);
}

INSTANTIATE_TEST_SUITE_P(Edges, MalformedUtf8, testing::ValuesIn(utf8_edges::malformed), rowName<Malformed>);

TEST(FirstMalformedByte, IsTheTextsSizeWhenThereIsNone) {
  EXPECT_EQ(sim::firstMalformedByte("a\xD0\x96\xE2\x80\xA6"), 6u);  // "aЖ…"
  EXPECT_EQ(sim::firstMalformedByte(""), 0u);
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
    // A mark whose letter the cut leaves out has nothing to draw on but the ellipsis.
    {"mark_cut_from_its_letter", "abcdefghije\u0301" "ABCDEFGHIJKLMNO\xFF" "0123456789012345678901234567890123456789", 28,
     "\"…<U+0301>ABCDEFGHIJKLMNO\\xFF01234567890…\" (69 bytes)"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cuts, QuotedWord, testing::ValuesIn(quotedWords), rowName<Quoted>);

std::string utf8Of(char32_t codePoint) {
  std::string letter;
  utf8::append(letter, codePoint);
  return letter;
}

std::string codePointTag(char32_t codePoint) { return "<" + sim::codePointName(codePoint) + ">"; }

// Characters by their names in Unicode's own data, and whether a reader sees them: those that draw
// nothing or look like a blank are named by code point, the rest are shown as themselves. Chosen
// beside each other where one is seen and the next is not.
struct NamedCharacter {
  char32_t codePoint;
  const char* name;
  bool invisible;
};

void PrintTo(const NamedCharacter& row, std::ostream* out) {
  *out << sim::codePointName(row.codePoint) << " " << row.name;
}

class CharacterInAMessage : public testing::TestWithParam<NamedCharacter> {};

TEST_P(CharacterInAMessage, IsNamedByCodePointWhenItCannotBeSeen) {
  const NamedCharacter& row = GetParam();
  EXPECT_EQ(sim::shownInMessage("x" + utf8Of(row.codePoint)),
            "x" + (row.invisible ? codePointTag(row.codePoint) : utf8Of(row.codePoint)));
}

// clang-format off
const NamedCharacter namedCharacters[] = {
    {0x0020, "SPACE", false},
    {0x00A0, "NO-BREAK SPACE", true},
    {0x00AC, "NOT SIGN", false},
    {0x00AD, "SOFT HYPHEN", true},
    {0x00AE, "REGISTERED SIGN", false},
    {0x034F, "COMBINING GRAPHEME JOINER", true},
    {0x0416, "CYRILLIC CAPITAL LETTER ZHE", false},
    {0x061C, "ARABIC LETTER MARK", true},
    {0x115F, "HANGUL CHOSEONG FILLER", true},
    {0x1680, "OGHAM SPACE MARK", true},
    {0x180E, "MONGOLIAN VOWEL SEPARATOR", true},
    {0x2000, "EN QUAD", true},
    {0x2007, "FIGURE SPACE", true},
    {0x200A, "HAIR SPACE", true},
    {0x200B, "ZERO WIDTH SPACE", true},
    {0x200D, "ZERO WIDTH JOINER", true},
    {0x2010, "HYPHEN", false},
    {0x2027, "HYPHENATION POINT", false},
    {0x2028, "LINE SEPARATOR", true},
    {0x2029, "PARAGRAPH SEPARATOR", true},
    {0x202E, "RIGHT-TO-LEFT OVERRIDE", true},
    {0x202F, "NARROW NO-BREAK SPACE", true},
    {0x2030, "PER MILLE SIGN", false},
    {0x205E, "VERTICAL FOUR DOTS", false},
    {0x205F, "MEDIUM MATHEMATICAL SPACE", true},
    {0x2060, "WORD JOINER", true},
    {0x2066, "LEFT-TO-RIGHT ISOLATE", true},
    {0x2070, "SUPERSCRIPT ZERO", false},
    {0x2800, "BRAILLE PATTERN BLANK", true},
    {0x2801, "BRAILLE PATTERN DOTS-1", false},
    {0x3000, "IDEOGRAPHIC SPACE", true},
    {0x3001, "IDEOGRAPHIC COMMA", false},
    {0x3164, "HANGUL FILLER", true},
    {0xFE0F, "VARIATION SELECTOR-16", true},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE", true},
    {0xFFA0, "HALFWIDTH HANGUL FILLER", true},
    {0xFFF9, "INTERLINEAR ANNOTATION ANCHOR", true},
    {0xFFFC, "OBJECT REPLACEMENT CHARACTER", false},
    {0xFFFD, "REPLACEMENT CHARACTER", false},
    {0x110BD, "KAITHI NUMBER SIGN", true},
    {0x13430, "EGYPTIAN HIEROGLYPH VERTICAL JOINER", true},
    {0x1BCA0, "SHORTHAND FORMAT LETTER OVERLAP", true},
    {0x1D173, "MUSICAL SYMBOL BEGIN BEAM", true},
    {0x1F600, "GRINNING FACE", false},
    {0xE0001, "LANGUAGE TAG", true},
    {0xE0041, "TAG LATIN CAPITAL LETTER A", true},
    {0xE0100, "VARIATION SELECTOR-17", true},
    {0xE01EF, "VARIATION SELECTOR-256", true},
};
// clang-format on

// "U200B_ZERO_WIDTH_SPACE": GoogleTest takes letters, digits and underscores.
std::string characterName(const testing::TestParamInfo<NamedCharacter>& info) {
  std::string name = sim::codePointName(info.param.codePoint).erase(1, 1) + "_" + info.param.name;
  for (char& c : name)
    if (c == ' ' || c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Unicode, CharacterInAMessage, testing::ValuesIn(namedCharacters), characterName);

// A combining mark draws onto the character before it: shown as itself after a letter of the text
// shown as itself, and by its code point where it has nothing to draw on but the message's own
// letters. The marks by their names in Unicode's data.
struct Shown {
  const char* name;
  const char* text;
  const char* shown;
};

void PrintTo(const Shown& row, std::ostream* out) { *out << printableBytes(row.text); }

class CombiningMark : public testing::TestWithParam<Shown> {};

TEST_P(CombiningMark, IsShownAsItselfOnlyWithALetterToDrawOn) {
  EXPECT_EQ(printableBytes(sim::shownInMessage(GetParam().text)), printableBytes(GetParam().shown));
}

// clang-format off
const Shown combiningMarks[] = {
    // U+0301 COMBINING ACUTE ACCENT, U+0323 COMBINING DOT BELOW
    {"alone", "\u0301", "<U+0301>"},
    {"after_its_letter", "e\u0301", "e\u0301"},
    {"two_on_one_letter", "e\u0301\u0323", "e\u0301\u0323"},
    {"on_a_cyrillic_letter", "\u0438\u0306", "\u0438\u0306"},  // и with a breve, as й decomposes
    {"before_its_letter", "\u0301e", "<U+0301>e"},
    {"on_a_blank_of_the_text", "a \u0301", "a \u0301"},
    {"after_an_escape", "\x1B\u0301", "\\x1B<U+0301>"},
    {"after_a_byte_not_utf8", "\xFF\u0301", "\\xFF<U+0301>"},
    {"after_an_invisible_character", "\u200B\u0301", "<U+200B><U+0301>"},
    {"after_a_mark_alone", "\u0301\u0323", "<U+0301><U+0323>"},
    // U+20DD COMBINING ENCLOSING CIRCLE, U+0903 DEVANAGARI SIGN VISARGA
    {"enclosing_mark_alone", "\u20DD", "<U+20DD>"},
    {"enclosing_mark_on_a_letter", "A\u20DD", "A\u20DD"},
    {"spacing_mark_alone", "\u0903", "<U+0903>"},
    // U+00B4 ACUTE ACCENT and U+02CA MODIFIER LETTER ACUTE ACCENT draw on their own.
    {"spacing_accents_are_no_marks", "\u00B4\u02CA", "\u00B4\u02CA"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Shown, CombiningMark, testing::ValuesIn(combiningMarks), rowName<Shown>);

// A name as a message names it. The quoted column is what coreutils 9.1 prints for a file of that
// name, written down from `cat -- NAME` ("cat: NAME: No such file or directory"); for a name that
// shows escapes, from cat given the escapes as they are shown.
struct Named {
  const char* name;
  std::string fileName;
  std::string inMessage;
};

void PrintTo(const Named& row, std::ostream* out) { *out << printableBytes(row.fileName); }

class NameInAMessage : public testing::TestWithParam<Named> {};

TEST_P(NameInAMessage, IsQuotedAsCoreutilsQuotesIt) {
  EXPECT_EQ(printableBytes(sim::nameInMessage(GetParam().fileName)), printableBytes(GetParam().inMessage));
}

// clang-format off
const Named namesInMessages[] = {
    {"plain", "no-such.session", "no-such.session"},
    {"plain_punctuation_bare", "tests/a_b,c+d%e@f]g{h}.session", "tests/a_b,c+d%e@f]g{h}.session"},
    {"letters_past_ascii_bare", "Λέξη-нет.session", "Λέξη-нет.session"},
    {"like_an_option_bare", "-x", "-x"},
    {"empty", "", "''"},
    {"a_blank", " ", "' '"},
    {"with_a_blank", "a b.session", "'a b.session'"},
    {"with_a_dollar", "$HOME.session", "'$HOME.session'"},
    {"with_a_colon", "a:b", "'a:b'"},
    {"with_an_equals_sign", "a=b", "'a=b'"},
    {"hash_at_the_start", "#1.session", "'#1.session'"},
    {"hash_past_the_start_bare", "a#1", "a#1"},
    {"tilde_at_the_start", "~user", "'~user'"},
    {"tilde_past_the_start_bare", "a~", "a~"},
    // A single quote: in double quotes when nothing else needs more.
    {"a_quote_alone", "'", "\"'\""},
    {"with_a_quote", "it's.session", "\"it's.session\""},
    {"with_a_quote_and_a_blank", "a'b c", "\"a'b c\""},
    {"with_a_quote_and_a_colon", "x:y'", "\"x:y'\""},
    {"with_a_quote_after_a_hash_at_the_start", "#'", "\"#'\""},
    {"with_a_quote_and_a_dollar", "it's $5", "'it'\\''s $5'"},
    {"a_quote_then_a_dollar", "'$", "''\\''$'"},
    {"with_two_quotes_and_a_dollar", "a''b$", "'a'\\'''\\''b$'"},
    {"with_a_quote_and_a_brace", "a'b}", "'a'\\''b}'"},
    {"with_a_quote_and_a_hash_past_the_start", "a'b#", "'a'\\''b#'"},
    {"with_a_quote_and_a_tilde_past_the_start", "'~", "''\\''~'"},
    // Shown first: every escape holds a backslash, which a shell reads.
    {"with_an_escape", "no\x1B" "c.session", "'no\\x1Bc.session'"},
    {"with_a_tab", "a\tb", "'a\\x09b'"},
    {"with_a_byte_not_utf8", "Bob\xFF", "'Bob\\xFF'"},
    {"with_an_invisible_character", "a\u00A0b", "'a<U+00A0>b'"},
    {"with_a_quote_and_an_escape", "it's\x1B", "'it'\\''s\\x1B'"},
    // Never cut, as a word is past 40 letters.
    {"long_name_whole", std::string(100, 'a') + ".session", std::string(100, 'a') + ".session"},
    {"long_name_with_a_blank_whole", std::string(60, 'a') + " " + std::string(60, 'b'),
     "'" + std::string(60, 'a') + " " + std::string(60, 'b') + "'"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Coreutils, NameInAMessage, testing::ValuesIn(namesInMessages), rowName<Named>);

// Each character a shell reads anywhere in a word: coreutils quotes "aCb" as 'aCb' for each of them.
TEST(NameInAMessage, EveryCharacterAShellReadsIsQuoted) {
  for (const char c : std::string(" !\"$&()*;<=>?[\\^`|")) {
    const std::string name = std::string("a") + c + "b";
    EXPECT_EQ(sim::nameInMessage(name), "'" + name + "'") << name;
  }
}

// Every name of one or two printable ASCII characters against coreutils' cat itself, as it names a file
// it cannot read: "cat: NAME: No such file or directory", or "Is a directory" for ".", "/" and their
// kin. Names that a file outside the folder holds, and "-", which cat reads as standard input, are
// left out: cat would read them and say nothing.
TEST(NameInAMessage, IsQuotedAsCoreutilsCatQuotesEveryShortName) {
#if defined(_WIN32)
  GTEST_SKIP() << "no POSIX shell to run coreutils' cat from; the native build compares with it";
#else
  auto run = [](const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
      pclose(pipe);
    }
    return output;
  };
  const std::string version = run("cat --version 2>/dev/null </dev/null");
  if (version.find("GNU coreutils") == std::string::npos)
    GTEST_SKIP() << "cat is not coreutils' (cat --version does not say GNU coreutils), and this compares "
                    "with how coreutils quotes a name";

  namespace fs = std::filesystem;
  std::error_code failed;
  fs::path folder;
  for (int attempt = 0; folder.empty(); ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / ("corvane-names-" + std::to_string(attempt));
    if (fs::create_directory(candidate, failed)) folder = candidate;
    ASSERT_LT(attempt, 1000) << "no empty folder could be made in " << fs::temp_directory_path();
  }

  // For sh: each word in single quotes, a quote in it closed, escaped and opened again.
  auto forTheShell = [](const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  };
  std::vector<std::string> names;
  std::string command = "cd " + forTheShell(folder.string()) + " && LC_ALL=C.UTF-8 cat --";
  auto add = [&](const std::string& name) {
    if (name == "-" || (fs::exists(folder / name, failed) && !fs::is_directory(folder / name, failed)))
      return;
    names.push_back(name);
    command += " " + forTheShell(name);
  };
  for (char first = ' '; first <= '~'; ++first) {
    add(std::string(1, first));
    for (char second = ' '; second <= '~'; ++second) add(std::string{first, second});
  }
  const std::string said = run(command + " 2>&1 >/dev/null </dev/null");
  fs::remove(folder, failed);

  // Each line is "cat: NAME: reason", in the order of the names; no reason holds ": ".
  std::vector<std::string> catsNames;
  for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = said.substr(at, end - at);
    const std::size_t reason = line.rfind(": ");
    ASSERT_TRUE(line.compare(0, 5, "cat: ") == 0 && reason != std::string::npos && reason >= 5) << line;
    catsNames.push_back(line.substr(5, reason - 5));
  }
  ASSERT_EQ(catsNames.size(), names.size()) << "cat said a line for each name it could not read";
  std::vector<std::string> differing;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string ours = sim::nameInMessage(names[i]);
    if (ours != catsNames[i])
      differing.push_back(printableBytes(names[i]) + ": " + ours + ", where cat says " + catsNames[i]);
  }
  std::string shown;
  for (std::size_t i = 0; i < differing.size() && i < 20; ++i) shown += "\n  " + differing[i];
  EXPECT_TRUE(differing.empty()) << differing.size() << " of " << names.size() << " names differ:" << shown;
#endif
}

#if defined(CORVANE_TESTS_WITH_ICU)

// Every code point against Unicode's own data, as ICU carries it. The tables are Unicode 15's; a
// character that a later Unicode assigned is left to the table of that version.
bool knownToUnicode15(UChar32 c) {
  UVersionInfo age;
  u_charAge(c, age);
  return age[0] < 15 || (age[0] == 15 && age[1] == 0);
}

// Where `code` and `unicode` disagree, as ranges, the first few: "U+2007 to U+2007: Unicode's, not the
// code's".
template <typename Code, typename Unicode>
std::string disagreements(Code code, Unicode unicode) {
  std::string said;
  int ranges = 0;
  UChar32 first = -1;
  bool unicodeSays = false;
  for (UChar32 c = 0; c <= 0x110000 && ranges < 10; ++c) {
    const bool differs =
        c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) && knownToUnicode15(c) && code(char32_t(c)) != unicode(c);
    if (differs && first >= 0 && unicode(c) == unicodeSays) continue;
    if (first >= 0) {
      said += sim::codePointName(first) + " to " + sim::codePointName(c - 1) +
              (unicodeSays ? ": Unicode's, not the code's\n" : ": the code's, not Unicode's\n");
      ++ranges;
      first = -1;
    }
    if (differs) {
      first = c;
      unicodeSays = unicode(c);
    }
  }
  return said;
}

// The characters a reader cannot see or cannot tell from a blank: the format characters, every space
// but the plain one, the line and paragraph separators, every default-ignorable code point (those
// kept for later too), and the braille blank, a symbol by its category that draws an empty cell.
bool invisibleByUnicode(UChar32 c) {
  if (c == U' ') return false;
  if (c == 0x2800) return true;
  switch (u_charType(c)) {
    case U_FORMAT_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
  }
}

class UnicodeData : public testing::Test {
 protected:
  void SetUp() override {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    if (version[0] < 15) GTEST_SKIP() << "ICU's Unicode is older than the tables' 15";
  }
};

TEST_F(UnicodeData, InvisibleCharactersAreUnicodesFormatCharactersSpacesAndIgnorables) {
  EXPECT_EQ(disagreements(sim::isInvisibleCharacter, invisibleByUnicode), "");
}

TEST_F(UnicodeData, CombiningMarksAreUnicodesCategoryM) {
  auto combiningByUnicode = [](UChar32 c) {
    const int8_t category = u_charType(c);
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
           category == U_COMBINING_SPACING_MARK;
  };
  EXPECT_EQ(disagreements(sim::isCombiningMark, combiningByUnicode), "");
}

#endif

}  // namespace

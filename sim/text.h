// The script and the output are UTF-8 (utf8.h); the host holds the client's Windows-1251 bytes.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

// False when the text is not UTF-8 or holds a letter the code page lacks; `missing` is then that
// letter's code point, or 0 for malformed UTF-8.
bool utf8ToCp1251(const std::string& letters, std::string& bytes, char32_t& missing);

// The one byte the code page leaves unassigned comes out as U+FFFD.
std::string cp1251ToUtf8(const std::string& bytes);

// The value of one hex digit, either case; -1 for any other character.
int hexDigitValue(char c);

// C0 (tab and line feed included), DEL and C1: a terminal takes them as commands, not as text.
bool isControlCharacter(char32_t codePoint);

// Characters a reader cannot see or cannot tell from a blank: every format character (category Cf),
// every space but the plain one, the line and paragraph separators, the braille blank, and every
// default-ignorable code point (the fillers and selectors that draw nothing, and those Unicode keeps
// for more of them).
bool isInvisibleCharacter(char32_t codePoint);

// Unicode's combining marks (category M: Mn, Mc and Me), which draw onto the letter before them.
bool isCombiningMark(char32_t codePoint);

// Appends "\xNN" for each of the `length` bytes at text[at], NN in upper-case hex.
void appendEscapedBytes(std::string& out, const std::string& text, std::size_t at, std::size_t length);

// "U+XXXX", at least four hex digits in upper case: how a message names a character.
std::string codePointName(char32_t codePoint);

// Outside text (a script's, a file name, a word of the command line) as a message shows it: control
// characters and bytes that are not UTF-8 as \xNN, so that the message stays one line of text on the
// terminal whatever the text holds; characters that cannot be seen or look like a blank as <U+XXXX>,
// so that a word that seems right can be told from the one the text holds. A combining mark is shown
// as itself after a letter shown as itself, which it draws on, and by its code point with nothing to
// draw on: at the start, or after an escape or a code point.
std::string shownInMessage(const std::string& text);

// A word as a message quotes it: shown, in at most 40 letters between double quotes. A longer word is
// cut, with an ellipsis where it goes on and its size in bytes after the quote, so that a huge word
// still gives a short line. The part shown holds byte `focus`, the one the message is about.
std::string quotedInMessage(const std::string& word, std::size_t focus = 0);

// A name (a file's, a path's) as a message shows it: shown, never cut, and quoted where a shell would
// need it, as coreutils' messages quote a name. Bare when it holds only letters, digits, characters
// past ASCII and punctuation no shell reads (%+,-./@]_, { or } with more, # or ~ past its start);
// otherwise in single quotes, each single quote in it written '\'', and the empty name is ''. A colon
// is quoted too: the message parts a name from what follows it by one ("NAME:LINE: ..."). A name with a
// single quote goes in double quotes instead, as "it's", when all else in it is blanks, colons or that
// punctuation but { and }, with # or ~ only at its start. Each escape of the shown name holds a
// backslash, so a name with a control character or an invisible one is always quoted.
std::string nameInMessage(const std::string& name);

// Where the first byte that is not UTF-8 stands in the text, or its size when there is none.
std::size_t firstMalformedByte(const std::string& text);

}  // namespace sim

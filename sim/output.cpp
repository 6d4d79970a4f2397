/*
 * Turns a host event, or the outcome of one live play line, into text and returns it as a string;
 * nothing is written to a stream here and no state is kept between calls. An event first passes
 * the filter for host calls, then becomes either one JSON record or lines for a person. Both ways
 * convert the event's strings to UTF-8 before anything else reads them. For a person, colour tags
 * then become escapes of the chosen depth and control characters become visible ones. Dialog boxes
 * are laid out last, from strings already rendered, so widths must be measured without the
 * escapes.
 */
#include "output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "text.h"
#include "utf8.h"

namespace sim {

using simhost::HostEvent;

namespace {

constexpr int tabStop = 8;
// Stands for no starting colour. It lies outside 0 to 0xFFFFFF, so no real colour, black included,
// can be mistaken for it.
constexpr long defaultRgb = -1;
constexpr int colorTagLength = 8;  // {RRGGBB}

const char* const resetEscape = "\x1b[0m";
const char* const dimEscape = "\x1b[2m";
const char* const undimEscape = "\x1b[22m";  // normal intensity, the colour kept

// Signed channels, since squaredDistance subtracts them; the largest sum of squares, 3 * 255 * 255
// = 195075, fits an int easily.
struct Rgb {
  int red, green, blue;
};

Rgb channelsOf(long rgb) { return {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}; }

int squaredDistance(Rgb a, Rgb b) {
  const int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// xterm's palette, which the terminals that take its codes share: the 8 basic colours of ESC [ 30-37 m
// as xterm draws them by default, and of its 256 the 6x6x6 cube from 16 and the 24 greys from 232; its
// 16 first, which themes redraw most, are left to the basic depth.
constexpr Rgb basicColors[8] = {{0, 0, 0},   {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                {0, 0, 238}, {205, 0, 205}, {0, 205, 205}, {229, 229, 229}};
constexpr int cubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int cubeStart = 16;
constexpr int greyStart = 232;
constexpr int greys = 24;
constexpr int greyLevel(int k) { return 8 + 10 * k; }

// Gives an index from 0 to 7, which foregroundEscape adds to 30. On a tie the lower index stays,
// as only a smaller distance replaces it. Orange FF8000 is 8429 from yellow and 18884 from red, so
// it gives 3, and the code 33.
int nearestBasic(Rgb color) {
  int best = 0;
  for (int i = 1; i < 8; ++i)
    if (squaredDistance(color, basicColors[i]) < squaredDistance(color, basicColors[best])) best = i;
  return best;
}

// The cube's nearest point is each channel's nearest level; then the ramp's greys, where one is nearer.
int nearestXterm256(Rgb color) {
  const auto nearestLevel = [](int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(value - cubeLevels[i]) < std::abs(value - cubeLevels[best])) best = i;
    return best;
  };
  const int red = nearestLevel(color.red), green = nearestLevel(color.green), blue = nearestLevel(color.blue);
  // Red steps by 36, green by 6 and blue by 1. FF8000 has the levels 5, 2 and 0, which gives 16 +
  // 180 + 12 + 0 = 208.
  int best = cubeStart + 36 * red + 6 * green + blue;
  int bestDistance = squaredDistance(color, {cubeLevels[red], cubeLevels[green], cubeLevels[blue]});
  for (int k = 0; k < greys; ++k) {
    const int distance = squaredDistance(color, {greyLevel(k), greyLevel(k), greyLevel(k)});
    // A grey must be strictly nearer, so a tie keeps the cube's colour. 808080 is 147 from the
    // cube's 135, 135, 135 but equals the grey of k = 12, so it becomes 244.
    if (distance < bestDistance) {
      best = greyStart + k;
      bestDistance = distance;
    }
  }
  return best;
}

// The foreground `rgb` at `depth`, or the nearest colour it has; a depth of colours, never none.
std::string foregroundEscape(long rgb, ColorDepth depth) {
  const Rgb color = channelsOf(rgb);
  // The longest escape, with three channels of three digits, takes 19 bytes and its terminating
  // NUL.
  char escape[32];
  if (depth == ColorDepth::basic)
    std::snprintf(escape, sizeof escape, "\x1b[%dm", 30 + nearestBasic(color));
  else if (depth == ColorDepth::xterm256)
    std::snprintf(escape, sizeof escape, "\x1b[38;5;%dm", nearestXterm256(color));
  else
    std::snprintf(escape, sizeof escape, "\x1b[38;2;%d;%d;%dm", color.red, color.green, color.blue);
  return escape;
}

// The colour of a {RRGGBB} tag at `at`, or -1 when no tag starts there.
long colorTagAt(const std::string& text, std::size_t at) {
  // The length is checked first, which keeps both index reads inside the text when it ends in the
  // middle of a tag.
  if (at + colorTagLength > text.size() || text[at] != '{' || text[at + colorTagLength - 1] != '}') return -1;
  long rgb = 0;
  for (std::size_t i = at + 1; i < at + colorTagLength - 1; ++i) {
    const int digit = hexDigitValue(text[i]);
    // One character that is no hex digit makes the whole thing ordinary text, braces included. Six
    // digits give at most 0xFFFFFF, so a real tag's result is never negative.
    if (digit < 0) return -1;
    rgb = rgb * 16 + digit;
  }
  return rgb;
}

// Letters on the screen: every letter the client's code page holds is one column wide.
int visibleWidth(const std::string& rendered) {
  int width = 0;
  for (std::size_t at = 0; at < rendered.size(); ++at) {
    // Skips a whole escape, for which it relies on each one ending in "m", as those written here
    // do. The loop's own step then passes the "m"; an escape of another form would swallow the
    // letters after it.
    if (rendered[at] == '\x1b') {
      while (at < rendered.size() && rendered[at] != 'm') ++at;
      continue;
    }
    if (!utf8::isContinuation(static_cast<unsigned char>(rendered[at]))) ++width;
  }
  return width;
}

// Appends the character at utf8[at] as the terminal may receive it and returns its length in bytes;
// `column` counts the letters. A control character, or a byte that is not UTF-8, is shown as \xNN for
// each of its bytes, dim at a terminal: seen, never obeyed, and the line stays one line.
std::size_t appendVisible(std::string& out, const std::string& utf8, std::size_t at, ColorDepth color,
                          int& column) {
  char32_t codePoint = 0;
  std::size_t length = utf8::decode(utf8, at, codePoint);
  if (length > 0 && !isControlCharacter(codePoint)) {
    out.append(utf8, at, length);
    ++column;
    return length;
  }
  // A byte that does not decode still counts as one taken; with 0 the callers' loops would never
  // advance.
  if (length == 0) length = 1;
  if (color != ColorDepth::none) out += dimEscape;
  // Measured between the dim and undim escapes, so only what is seen counts. The shown form is
  // plain ASCII, one column a byte: \x1B moves the column by 4.
  const std::size_t before = out.size();
  appendEscapedBytes(out, utf8, at, length);
  column += int(out.size() - before);
  if (color != ColorDepth::none) out += undimEscape;
  return length;
}

// Takes a string, not a char, because a box-drawing character is several bytes in UTF-8.
std::string repeated(const char* piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// All 32 bits as eight digits, zeros in front, and the NUL: nine bytes. The top byte is kept here,
// while humanEvent masks it off.
std::string colorName(uint32_t color) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", unsigned(color));
  return hex;
}

const char* dialogStyleName(int style) {
  switch (style) {
    case 0:
      return "message box";
    case 1:
      return "input";
    case 2:
      return "list";
    case 3:
      return "password";
    case 4:
      return "table list";
    case 5:
      return "table list with headers";
    default:
      return "unknown style";
  }
}

std::string trimmedRight(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(0, end);
}

// Gives one line more than there are line feeds: "a\n" gives "a" and "", and an empty text gives
// one empty line. A dialog box therefore has at least one row.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return lines;
    at = end + 1;
  }
}

// How every JSON record starts, a host's record or live play's answer: its clock, then what it is.
std::string jsonRecordStart(uint32_t at) { return "{\"at\":" + std::to_string(at) + ",\"event\":"; }

// The record's start ends just after "event":, so each case must begin with the quoted event name.
// Colour tags stay in the strings as they came, and both buttons are listed even when empty.
std::string jsonEvent(const HostEvent& event) {
  std::string line = jsonRecordStart(event.at);
  switch (event.kind) {
    case HostEvent::Kind::chat:
      line += "\"chat\",\"color\":\"" + colorName(event.color) +
              "\",\"text\":" + jsonString(cp1251ToUtf8(event.text));
      break;
    case HostEvent::Kind::dialog:
      line += "\"dialog\",\"id\":" + std::to_string(event.dialogId) +
              ",\"style\":" + std::to_string(event.dialogStyle) +
              ",\"caption\":" + jsonString(cp1251ToUtf8(event.caption)) +
              ",\"text\":" + jsonString(cp1251ToUtf8(event.text)) + ",\"buttons\":[" +
              jsonString(cp1251ToUtf8(event.button1)) + "," + jsonString(cp1251ToUtf8(event.button2)) + "]";
      break;
    case HostEvent::Kind::sent:
      line += "\"sent\",\"text\":" + jsonString(cp1251ToUtf8(event.text));
      break;
    case HostEvent::Kind::hook:
      line += "\"hook\",\"kind\":" + std::to_string(event.hookKind);
      break;
    case HostEvent::Kind::command:
      line += "\"command\",\"name\":" + jsonString(cp1251ToUtf8(event.text));
      break;
    case HostEvent::Kind::rpc:
      line += "\"rpc\",\"id\":" + std::to_string(event.rpcId) +
              ",\"passed\":" + (event.passed ? "true" : "false");
      break;
  }
  return line + "}\n";
}

std::string humanEvent(const HostEvent& event, ColorDepth color) {
  const std::string stamp =
      color != ColorDepth::none ? dimEscape + clockStamp(event.at) + resetEscape : clockStamp(event.at);
  switch (event.kind) {
    case HostEvent::Kind::chat:
      // The mask leaves the 24 colour bits. Without it, 0xFFFFFFFF would turn into -1 where long
      // has 32 bits, and be taken for defaultRgb.
      return stamp + " " + renderColoredText(cp1251ToUtf8(event.text), long(event.color & 0xFFFFFF), color) +
             "\n";
    case HostEvent::Kind::dialog:
      return stamp + " dialog " + std::to_string(event.dialogId) + ", " + dialogStyleName(event.dialogStyle) +
             "\n" + renderDialogBox(event, color);
    case HostEvent::Kind::sent:
      // Rendered literally, so a {RRGGBB} in what was sent is shown as typed rather than obeyed.
      return stamp + " sent to the server: " + renderLiteralText(cp1251ToUtf8(event.text), color) + "\n";
    case HostEvent::Kind::hook:
      return stamp + " hook of kind " + std::to_string(event.hookKind) + " registered\n";
    case HostEvent::Kind::command:
      return stamp + " command \"" + renderLiteralText(cp1251ToUtf8(event.text), color) + "\" registered\n";
    case HostEvent::Kind::rpc:
      return stamp + " rpc " + std::to_string(event.rpcId) + (event.passed ? " let through" : " held back") +
             "\n";
  }
  return "";
}

}  // namespace

// `at` is in milliseconds. 61005 gives [01:01.005]; from one hour on the hours come first,
// unpadded, so 3661005 gives [1:01:01.005].
std::string clockStamp(uint32_t at) {
  constexpr uint32_t hour = 3600000;
  char stamp[32];
  if (at < hour)
    std::snprintf(stamp, sizeof stamp, "[%02u:%02u.%03u]", unsigned(at / 60000), unsigned(at / 1000 % 60),
                  unsigned(at % 1000));
  else
    std::snprintf(stamp, sizeof stamp, "[%u:%02u:%02u.%03u]", unsigned(at / hour), unsigned(at / 60000 % 60),
                  unsigned(at / 1000 % 60), unsigned(at % 1000));
  return stamp;
}

std::string jsonString(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Where char is signed, a byte of a multi-byte letter is negative and would pass for a
        // control character without the cast. Such bytes go out unchanged, so the input must
        // already be UTF-8.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// `column` counts from the start of this text, not of the terminal's line, so tab stops ignore a
// clock stamp or box edge put before it later.
std::string renderColoredText(const std::string& utf8, long startRgb, ColorDepth color) {
  std::string out;
  const bool colored = color != ColorDepth::none;
  if (colored && startRgb != defaultRgb) out += foregroundEscape(startRgb, color);
  int column = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    // Tags are read from the text itself, so no escape shown for a control character is part of one.
    const long tagRgb = colorTagAt(utf8, at);
    // A tag is taken out of the text at every depth, none included, and moves no column.
    if (tagRgb >= 0) {
      if (colored) out += foregroundEscape(tagRgb, color);
      at += colorTagLength;
    } else if (utf8[at] == '\t') {
      // Writes at least one space, so a tab at column 8 goes on to 16; one at column 3 writes five
      // and reaches 8.
      do {
        out += ' ';
        ++column;
      } while (column % tabStop != 0);
      ++at;
    } else {
      at += appendVisible(out, utf8, at, color, column);
    }
  }
  // The reset keeps a colour from running into what follows; text that got no escape is left
  // without one.
  if (colored && out.find('\x1b') != std::string::npos) out += resetEscape;
  return out;
}

std::string renderLiteralText(const std::string& utf8, ColorDepth color) {
  std::string out;
  int column = 0;
  for (std::size_t at = 0; at < utf8.size();) at += appendVisible(out, utf8, at, color, column);
  return out;
}

// The text is split and trimmed before rendering, because a rendered row may end in an escape,
// which would hide its trailing blanks. Rows are rendered separately, so a tag's colour ends with
// its row.
std::string renderDialogBox(const HostEvent& dialog, ColorDepth color) {
  const std::string caption = renderColoredText(cp1251ToUtf8(dialog.caption), defaultRgb, color);
  std::vector<std::string> rows;
  // The trailing blanks a list line may carry are invisible in the client too.
  for (const std::string& line : splitLines(cp1251ToUtf8(dialog.text)))
    rows.push_back(renderColoredText(trimmedRight(line), defaultRgb, color));
  std::string buttons;
  for (const std::string* button : {&dialog.button1, &dialog.button2}) {
    if (button->empty()) continue;
    if (!buttons.empty()) buttons += "  ";
    buttons += "[" + renderColoredText(cp1251ToUtf8(*button), defaultRgb, color) + "]";
  }

  const int captionWidth = visibleWidth(caption);
  // The two extra columns leave room in the top edge for at least one rule after the caption. A
  // caption 5 wide over narrower rows gives a content width of 7, an inner width of 9, and 9 - 3 -
  // 5 = 1 rule.
  int contentWidth = std::max(visibleWidth(buttons), captionWidth == 0 ? 0 : captionWidth + 2);
  for (const std::string& row : rows) contentWidth = std::max(contentWidth, visibleWidth(row));
  const int innerWidth = contentWidth + 2;

  std::string box;
  // Tests the width, not the string: a caption made only of tags may hold escapes and still show
  // nothing.
  if (captionWidth == 0)
    box += "┌" + repeated("─", innerWidth) + "┐\n";
  else
    box += "┌─ " + caption + " " + repeated("─", innerWidth - 3 - captionWidth) + "┐\n";
  // The content width is the maximum over all rows, so the padding cannot go below zero and wrap
  // in the cast to size_t.
  for (const std::string& row : rows)
    box += "│ " + row + std::string(std::size_t(contentWidth - visibleWidth(row)), ' ') + " │\n";
  if (!buttons.empty()) {
    // An odd column goes to the right: a space of 5 puts 2 before the buttons and 3 after.
    const int space = contentWidth - visibleWidth(buttons);
    box += "├" + repeated("─", innerWidth) + "┤\n";
    box += "│ " + std::string(std::size_t(space / 2), ' ') + buttons +
           std::string(std::size_t(space - space / 2), ' ') + " │\n";
  }
  box += "└" + repeated("─", innerWidth) + "┘\n";
  return box;
}

std::string jsonLineAnswer(uint32_t at, int line, const std::string& error) {
  std::string answer = jsonRecordStart(at) + "\"line\",\"line\":" + std::to_string(line);
  answer +=
      error.empty() ? ",\"played\":true}\n" : ",\"played\":false,\"error\":" + jsonString(error) + "}\n";
  return answer;
}

// An empty result means the event is not to be shown, as for host calls that were not asked for.
// Other kinds are rendered whatever hostCalls says, and the colour depth plays no part in JSON.
std::string renderEvent(const HostEvent& event, const OutputOptions& options) {
  const bool hostCall = event.kind == HostEvent::Kind::hook || event.kind == HostEvent::Kind::command ||
                        event.kind == HostEvent::Kind::rpc;
  if (hostCall && !options.hostCalls) return "";
  return options.json ? jsonEvent(event) : humanEvent(event, options.color);
}

}  // namespace sim

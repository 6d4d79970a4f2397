// What the player sees: the records as JSON lines, and as chat lines and dialog boxes for people.
#include "output.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "host.h"

namespace {

using simhost::HostEvent;

HostEvent chat(uint32_t at, uint32_t color, const std::string& text) {
  HostEvent event(HostEvent::Kind::chat);
  event.at = at;
  event.color = color;
  event.text = text;
  return event;
}

HostEvent dialog(const std::string& caption, const std::string& text, const std::string& button1,
                 const std::string& button2) {
  HostEvent event(HostEvent::Kind::dialog);
  event.at = 61250;
  event.dialogId = 729;
  event.dialogStyle = 2;
  event.caption = caption;
  event.text = text;
  event.button1 = button1;
  event.button2 = button2;
  return event;
}

std::string withoutEscapes(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\x1b') {
      at = text.find('m', at);
      continue;
    }
    out += text[at];
  }
  return out;
}

using sim::ColorDepth;

const sim::OutputOptions json{true, false, ColorDepth::none};
const sim::OutputOptions jsonWithHostCalls{true, true, ColorDepth::none};
const sim::OutputOptions plain{false, false, ColorDepth::none};
const sim::OutputOptions colored{false, false, ColorDepth::direct};

TEST(JsonOutput, EscapesWhatJsonRequiresAndNothingElse) {
  EXPECT_EQ(sim::jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(sim::jsonString("1\t2\n3\r4\b5\f6"), "\"1\\t2\\n3\\r4\\b5\\f6\"");
  EXPECT_EQ(sim::jsonString(std::string("\x01\x1f\x7f/", 4)), "\"\\u0001\\u001f\x7f/\"");
  EXPECT_EQ(sim::jsonString("{FFFFFF}Убил %i"), "\"{FFFFFF}Убил %i\"");
}

TEST(JsonOutput, OneLineForEachKindOfRecord) {
  EXPECT_EQ(sim::renderEvent(chat(7000, 0xFFFF66FF, "\xD1\xEC\xE5\xF0\xF2\xE5\xE9 - 1"), json),
            "{\"at\":7000,\"event\":\"chat\",\"color\":\"FFFF66FF\",\"text\":\"Смертей - 1\"}\n");
  EXPECT_EQ(sim::renderEvent(chat(0, 0x00000A0B, "x"), json),
            "{\"at\":0,\"event\":\"chat\",\"color\":\"00000A0B\",\"text\":\"x\"}\n");
  EXPECT_EQ(sim::renderEvent(dialog("{FFFFFF}Top", "a    \nb\tc", " ", " "), json),
            "{\"at\":61250,\"event\":\"dialog\",\"id\":729,\"style\":2,\"caption\":\"{FFFFFF}Top\","
            "\"text\":\"a    \\nb\\tc\",\"buttons\":[\" \",\" \"]}\n");

  HostEvent sent(HostEvent::Kind::sent);
  sent.at = 12;
  sent.text = "\"gg\" \xEF\xF0\xE8\xE2\xE5\xF2";
  EXPECT_EQ(sim::renderEvent(sent, json), "{\"at\":12,\"event\":\"sent\",\"text\":\"\\\"gg\\\" привет\"}\n");

  HostEvent hook(HostEvent::Kind::hook);
  hook.hookKind = 2;
  HostEvent command(HostEvent::Kind::command);
  command.text = "Tk";
  HostEvent rpc(HostEvent::Kind::rpc);
  rpc.at = 5;
  rpc.rpcId = 55;
  rpc.passed = true;
  HostEvent heldRpc = rpc;
  heldRpc.passed = false;
  EXPECT_EQ(sim::renderEvent(hook, jsonWithHostCalls), "{\"at\":0,\"event\":\"hook\",\"kind\":2}\n");
  EXPECT_EQ(sim::renderEvent(command, jsonWithHostCalls),
            "{\"at\":0,\"event\":\"command\",\"name\":\"Tk\"}\n");
  EXPECT_EQ(sim::renderEvent(rpc, jsonWithHostCalls),
            "{\"at\":5,\"event\":\"rpc\",\"id\":55,\"passed\":true}\n");
  EXPECT_EQ(sim::renderEvent(heldRpc, jsonWithHostCalls),
            "{\"at\":5,\"event\":\"rpc\",\"id\":55,\"passed\":false}\n");

  // The host-side calls only when asked for, in either rendering.
  for (const HostEvent& event : {hook, command, rpc}) {
    EXPECT_EQ(sim::renderEvent(event, json), "");
    EXPECT_EQ(sim::renderEvent(event, plain), "");
  }
}

TEST(HumanOutput, ChatLineInItsColourThenEachTagsColour) {
  const HostEvent greeting = chat(7000, 0xFFFF66FF, "{FFFFFF}Corvane by{ff66ff} Irdelo loaded.");
  EXPECT_EQ(sim::renderEvent(greeting, plain), "[00:07.000] Corvane by Irdelo loaded.\n");
  EXPECT_EQ(sim::renderEvent(greeting, colored),
            "\x1b[2m[00:07.000]\x1b[0m \x1b[38;2;255;102;255m\x1b[38;2;255;255;255mCorvane by"
            "\x1b[38;2;255;102;255m Irdelo loaded.\x1b[0m\n");
  // The alpha byte is no colour of the text.
  EXPECT_EQ(sim::renderEvent(chat(3723004, 0x00102030, "hi"), colored),
            "\x1b[2m[1:02:03.004]\x1b[0m \x1b[38;2;16;32;48mhi\x1b[0m\n");
}

// Each colour at each depth the terminal may have, the nearest worked out by hand from xterm's palette:
// its 256 are the 6x6x6 cube from 16 (16 + 36r + 6g + b, levels 0, 95, 135, 175, 215, 255) and the
// greys 8 + 10k from 232; its 8 basic ones are black 0,0,0, red 205,0,0, green 0,205,0, yellow
// 205,205,0, blue 0,0,238, magenta 205,0,205, cyan 0,205,205 and white 229,229,229. Distances are
// squared, over the three channels.
TEST(HumanOutput, TagsColourAsNearAsTheTerminalsDepthHas) {
  const struct {
    const char* tag;
    const char* basic;
    const char* xterm256;
    const char* direct;
  } colours[] = {
      // Pink, the notices': 255,95,255 (cube 5,1,5) at 7^2; magenta at 50^2+102^2+50^2 = 15404,
      // white at 26^2+127^2+26^2 = 17481.
      {"{FF66FF}", "35", "38;5;207", "38;2;255;102;255"},
      // Dark blue-grey 16,32,48: grey 28 (k = 2) at 12^2+4^2+20^2 = 560 (18 at 1100, 38 at 620), the
      // cube's 0,0,95 at 3489; black at 3584, blue at 37380.
      {"{102030}", "30", "38;5;234", "38;2;16;32;48"},
      // Grey 144: grey 148 (k = 14) at 3*4^2 = 48 (138 at 108), the cube's 135,135,135 at 243; white
      // at 3*85^2 = 21675, yellow, magenta and cyan at 61^2+61^2+144^2 = 28178.
      {"{909090}", "37", "38;5;246", "38;2;144;144;144"},
      // The cube's corners, which no grey of the ramp (8 to 238) comes as near.
      {"{000000}", "30", "38;5;16", "38;2;0;0;0"},
      {"{FFFFFF}", "37", "38;5;231", "38;2;255;255;255"},
      {"{FF0000}", "31", "38;5;196", "38;2;255;0;0"},
      // Yellowish 255,255,102: the cube's 255,255,95 (16 + 180 + 30 + 1); yellow at 15404, white at 17481.
      {"{FFFF66}", "33", "38;5;227", "38;2;255;255;102"},
      // Sky blue 51,153,255: the cube's 95,135,255 (16 + 36 + 12 + 5), red 51 being nearer 95 than 0,
      // at 44^2+18^2 = 2260; cyan at 51^2+52^2+50^2 = 7805, blue at 26299.
      {"{3399FF}", "36", "38;5;69", "38;2;51;153;255"},
  };
  for (const auto& colour : colours) {
    const std::string text = std::string(colour.tag) + "x";
    EXPECT_EQ(sim::renderColoredText(text, -1, ColorDepth::basic),
              std::string("\x1b[") + colour.basic + "mx\x1b[0m")
        << colour.tag;
    EXPECT_EQ(sim::renderColoredText(text, -1, ColorDepth::xterm256),
              std::string("\x1b[") + colour.xterm256 + "mx\x1b[0m")
        << colour.tag;
    EXPECT_EQ(sim::renderColoredText(text, -1, ColorDepth::direct),
              std::string("\x1b[") + colour.direct + "mx\x1b[0m")
        << colour.tag;
    EXPECT_EQ(sim::renderColoredText(text, -1, ColorDepth::none), "x") << colour.tag;
  }
  // The clock's dim and the reset are the same at every depth; the line's own colour comes as near.
  EXPECT_EQ(sim::renderEvent(chat(7000, 0xFFFF66FF, "hi"), {false, false, ColorDepth::xterm256}),
            "\x1b[2m[00:07.000]\x1b[0m \x1b[38;5;207mhi\x1b[0m\n");
  EXPECT_EQ(sim::renderEvent(chat(7000, 0xFFFF66FF, "hi"), {false, false, ColorDepth::basic}),
            "\x1b[2m[00:07.000]\x1b[0m \x1b[35mhi\x1b[0m\n");
}

TEST(HumanOutput, ClockShowsHoursFromAnHourOn) {
  const struct {
    uint32_t at;
    const char* stamp;
  } stamps[] = {
      {0, "[00:00.000]"},
      {61250, "[01:01.250]"},
      {3599999, "[59:59.999]"},
      {3600000, "[1:00:00.000]"},
      {3660000, "[1:01:00.000]"},
      {39600000, "[11:00:00.000]"},
      {4294967295, "[1193:02:47.295]"},
  };
  for (const auto& stamp : stamps) EXPECT_EQ(sim::clockStamp(stamp.at), stamp.stamp) << stamp.at;
  // The JSON lines keep the milliseconds.
  EXPECT_EQ(sim::renderEvent(chat(3660000, 0xFFFFFFFF, "x"), json),
            "{\"at\":3660000,\"event\":\"chat\",\"color\":\"FFFFFFFF\",\"text\":\"x\"}\n");
}

TEST(HumanOutput, OnlyWellFormedTagsRecolour) {
  EXPECT_EQ(sim::renderColoredText("{12345}a{GGGGGG}b{1234567}c{abcdef", -1, ColorDepth::none),
            "{12345}a{GGGGGG}b{1234567}c{abcdef");
  EXPECT_EQ(sim::renderColoredText("{000000} {FFFFFF}0", -1, ColorDepth::direct),
            "\x1b[38;2;0;0;0m \x1b[38;2;255;255;255m0\x1b[0m");
  EXPECT_EQ(sim::renderColoredText("no tags", -1, ColorDepth::direct), "no tags");
}

TEST(HumanOutput, TabsMoveToTheNextColumnOfEight) {
  EXPECT_EQ(sim::renderColoredText("ab\tc", -1, ColorDepth::none), "ab      c");
  EXPECT_EQ(sim::renderColoredText("{FF0000}Вася\t1\t2", -1, ColorDepth::none), "Вася    1       2");
  EXPECT_EQ(sim::renderColoredText("12345678\tx", -1, ColorDepth::none), "12345678        x");
}

TEST(HumanOutput, DialogIsABoxWithCaptionLinesAndButtons) {
  const HostEvent board =
      dialog("{FFFFFF}Corvane by{FF66FF} Irdelo",
             "{ff66ff}Irdelo {FFFFFF}\xD3\xE1\xE8\xEB 3 \xF7\xE5\xEB\xEE\xE2\xE5\xEA    \n"
             "{000000} {FFFFFF}\xD3\xE1\xE8\xEB 0 \xF7\xE5\xEB\xEE\xE2\xE5\xEA\t\n"
             "Al\t7",
             " ", " ");
  EXPECT_EQ(sim::renderEvent(board, plain),
            "[01:01.250] dialog 729, list\n"
            "┌─ Corvane by Irdelo ───┐\n"
            "│ Irdelo Убил 3 человек │\n"
            "│  Убил 0 человек       │\n"
            "│ Al      7             │\n"
            "├───────────────────────┤\n"
            "│       [ ]  [ ]        │\n"
            "└───────────────────────┘\n");
  // Colour changes what the letters look like, never where they stand.
  EXPECT_EQ(withoutEscapes(sim::renderEvent(board, colored)), sim::renderEvent(board, plain));
}

TEST(HumanOutput, DialogBoxFitsItsWidestPart) {
  // A long caption and a long button widen the box; an empty button is no button.
  EXPECT_EQ(sim::renderDialogBox(dialog("A long caption", "x", "Close", ""), ColorDepth::none),
            "┌─ A long caption ─┐\n"
            "│ x                │\n"
            "├──────────────────┤\n"
            "│     [Close]      │\n"
            "└──────────────────┘\n");
  EXPECT_EQ(sim::renderDialogBox(dialog("", "x", "", ""), ColorDepth::none),
            "┌───┐\n"
            "│ x │\n"
            "└───┘\n");
  EXPECT_EQ(sim::renderDialogBox(dialog("C", "", "Yes please", "No"), ColorDepth::none),
            "┌─ C ────────────────┐\n"
            "│                    │\n"
            "├────────────────────┤\n"
            "│ [Yes please]  [No] │\n"
            "└────────────────────┘\n");
}

// True when the only escape sequences are colour and intensity (ESC [ digits and semicolons m) and no
// other control character but the line feed is left.
bool onlyColourEscapes(const std::string& rendered) {
  for (std::size_t at = 0; at < rendered.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(rendered[at]);
    if (c == '\x1b') {
      if (rendered.compare(at, 2, "\x1b[") != 0) return false;
      for (at += 2;
           at < rendered.size() && ((rendered[at] >= '0' && rendered[at] <= '9') || rendered[at] == ';');)
        ++at;
      if (at == rendered.size() || rendered[at] != 'm') return false;
    } else if ((c < 0x20 && c != '\n') || c == 0x7F) {
      return false;
    }
  }
  return true;
}

struct HostileText {
  const char* text;  // Windows-1251, as the plug-in hands it to the host
  const char* chat;  // the chat line's text as shown
  const char* sent;  // the same text sent to the server, as shown
};

// clang-format off
const HostileText hostileTexts[] = {
    {"Me\x1b[31mRED", "Me\\x1B[31mRED", "Me\\x1B[31mRED"},
    {"hi\x1b]0;PWNED\x07there", "hi\\x1B]0;PWNED\\x07there", "hi\\x1B]0;PWNED\\x07there"},
    {"abc\b\bXY", "abc\\x08\\x08XY", "abc\\x08\\x08XY"},
    {"one\ntwo\r\n", "one\\x0Atwo\\x0D\\x0A", "one\\x0Atwo\\x0D\\x0A"},
    {"del\x7f", "del\\x7F", "del\\x7F"},
    {"\x1b" "c\x1b[2J\x1b[H", "\\x1Bc\\x1B[2J\\x1B[H", "\\x1Bc\\x1B[2J\\x1B[H"},
    // The client draws a chat line's tabs and tags; a line for the server keeps them as they are.
    {"a\tb", "a       b", "a\\x09b"},
    {"{FF0000}red\x1b", "red\\x1B", "{FF0000}red\\x1B"},
    // A control character is never part of a tag, and a tag beside one still recolours.
    {"{FF\x1b" "000}x", "{FF\\x1B000}x", "{FF\\x1B000}x"},
    {"\x1b{00FF00}x", "\\x1Bx", "\\x1B{00FF00}x"},
    {"\xC2\xE0\xF1\xFF\x1b", "Вася\\x1B", "Вася\\x1B"},
};
// clang-format on

TEST(HumanOutput, ControlCharactersAreShownNotSent) {
  for (const HostileText& hostile : hostileTexts) {
    SCOPED_TRACE(hostile.chat);
    HostEvent sent(HostEvent::Kind::sent);
    sent.text = hostile.text;
    HostEvent command(HostEvent::Kind::command);
    command.text = hostile.text;
    const HostEvent line = chat(0, 0xFFFFFFFF, hostile.text);
    EXPECT_EQ(sim::renderEvent(line, plain), std::string("[00:00.000] ") + hostile.chat + "\n");
    EXPECT_EQ(sim::renderEvent(sent, plain),
              std::string("[00:00.000] sent to the server: ") + hostile.sent + "\n");
    EXPECT_EQ(sim::renderEvent(command, {false, true, ColorDepth::none}),
              std::string("[00:00.000] command \"") + hostile.sent + "\" registered\n");
    // At a terminal the same letters, the escapes dim, and no control character of the text.
    for (const HostEvent& event : {line, sent, command}) {
      const std::string atTerminal = sim::renderEvent(event, {false, true, ColorDepth::direct});
      EXPECT_TRUE(onlyColourEscapes(atTerminal)) << atTerminal;
      EXPECT_EQ(withoutEscapes(atTerminal), sim::renderEvent(event, {false, true, ColorDepth::none}));
    }
  }
  // NUL, which a C string of the plug-in cannot hold but the host's record can.
  EXPECT_EQ(sim::renderColoredText(std::string("a\0b", 3), -1, ColorDepth::none), "a\\x00b");
}

TEST(HumanOutput, ShownControlCharacterIsDimAndKeepsTheColour) {
  EXPECT_EQ(sim::renderColoredText("a\x1b"
                                   "b",
                                   0xFF0000, ColorDepth::direct),
            "\x1b[38;2;255;0;0ma\x1b[2m\\x1B\x1b[22mb\x1b[0m");
  EXPECT_EQ(sim::renderLiteralText("a\rb", ColorDepth::direct), "a\x1b[2m\\x0D\x1b[22mb");
  EXPECT_EQ(sim::renderLiteralText("plain", ColorDepth::direct), "plain");
}

TEST(HumanOutput, C1AndBytesThatAreNotUtf8AreShownByTheirBytes) {
  // No Windows-1251 byte decodes to these; a text that reached the renderer otherwise would show them.
  for (ColorDepth color : {ColorDepth::none, ColorDepth::basic, ColorDepth::xterm256, ColorDepth::direct}) {
    EXPECT_EQ(withoutEscapes(sim::renderColoredText("a\xC2\x9B"
                                                    "b\xC2\x80\xC2\x9F",
                                                    -1, color)),
              "a\\xC2\\x9Bb\\xC2\\x80\\xC2\\x9F");
    EXPECT_EQ(withoutEscapes(sim::renderColoredText("a\xFF"
                                                    "b\xE2\x82",
                                                    -1, color)),
              "a\\xFFb\\xE2\\x82");
    EXPECT_EQ(withoutEscapes(sim::renderLiteralText("\xC2\x85\xC0\x80", color)), "\\xC2\\x85\\xC0\\x80");
    EXPECT_TRUE(onlyColourEscapes(sim::renderColoredText("\xC2\x9B\xFF", -1, color)));
  }
  // Letters past the control characters stay as they are.
  EXPECT_EQ(sim::renderColoredText("\xC2\xA0\xD0\x96\xE2\x82\xAC", -1, ColorDepth::none),
            "\xC2\xA0\xD0\x96\xE2\x82\xAC");
}

TEST(HumanOutput, DialogWithControlCharactersKeepsItsBorders) {
  // A line feed splits the text into rows, as in the client; anything else is shown where it stands.
  const HostEvent board = dialog("Top\x1b]0;PWNED\x07",
                                 "Me\x1b[31mRED\t1\nA\rB\n\x08\x08\x7f\n{FF\x1b"
                                 "000}",
                                 "\x1b", "OK\r");
  const std::string plainBox = sim::renderDialogBox(board, ColorDepth::none);
  EXPECT_EQ(plainBox,
            "┌─ Top\\x1B]0;PWNED\\x07 ─┐\n"
            "│ Me\\x1B[31mRED   1     │\n"
            "│ A\\x0DB                │\n"
            "│ \\x08\\x08\\x7F          │\n"
            "│ {FF\\x1B000}           │\n"
            "├───────────────────────┤\n"
            "│   [\\x1B]  [OK\\x0D]    │\n"
            "└───────────────────────┘\n");
  const std::string coloredBox = sim::renderDialogBox(board, ColorDepth::direct);
  EXPECT_TRUE(onlyColourEscapes(coloredBox)) << coloredBox;
  EXPECT_EQ(withoutEscapes(coloredBox), plainBox);
}

TEST(HumanOutput, ATagAtTheVeryEndRecoloursNothingAndIsNotShown) {
  EXPECT_EQ(sim::renderColoredText("red{FF0000}", -1, ColorDepth::none), "red");
  EXPECT_EQ(sim::renderColoredText("red{FF0000}", -1, ColorDepth::direct), "red\x1b[38;2;255;0;0m\x1b[0m");
  EXPECT_EQ(sim::renderColoredText("{00FF00}", 0xFF0000, ColorDepth::none), "");
  // One letter short of a tag is text.
  EXPECT_EQ(sim::renderColoredText("red{FF0000", -1, ColorDepth::none), "red{FF0000");
}

TEST(HumanOutput, ADialogRowsTrailingTabIsNotDrawn) {
  // The tab would take the row to column 8 and widen the box.
  EXPECT_EQ(sim::renderDialogBox(dialog("", "abc\t\nab \t \nx", "", ""), ColorDepth::none),
            "┌─────┐\n"
            "│ abc │\n"
            "│ ab  │\n"
            "│ x   │\n"
            "└─────┘\n");
}

// The host's dialog styles as its scripting API names them, DIALOG_STYLE_* by number.
struct HostConstant {
  const char* name;
  int value;
};
const HostConstant hostDialogStyles[] = {
    {"DIALOG_STYLE_MSGBOX", 0},   {"DIALOG_STYLE_INPUT", 1},   {"DIALOG_STYLE_LIST", 2},
    {"DIALOG_STYLE_PASSWORD", 3}, {"DIALOG_STYLE_TABLIST", 4}, {"DIALOG_STYLE_TABLIST_HEADERS", 5},
};

// A constant's name as a person reads it: its words after DIALOG_STYLE_, in lower case, with the API's
// short words spelt out. "DIALOG_STYLE_TABLIST_HEADERS" is "table list with headers".
std::string readAloud(const std::string& constant) {
  const std::pair<std::string, std::string> spelledOut[] = {
      {"MSGBOX", "message box"}, {"TABLIST", "table list"}, {"HEADERS", "with headers"}};
  const std::string prefix = "DIALOG_STYLE_";
  std::istringstream words(constant.substr(prefix.size()));
  std::string read;
  for (std::string word; std::getline(words, word, '_');) {
    for (const auto& [shortWord, spelled] : spelledOut)
      if (word == shortWord) word = spelled;
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    read += (read.empty() ? "" : " ") + word;
  }
  return read;
}

// What the line before a dialog's box says of its style.
std::string styleShown(int style) {
  HostEvent shown = dialog("", "x", "", "");
  shown.dialogStyle = style;
  const std::string rendered = sim::renderEvent(shown, plain);
  const std::string before = "[01:01.250] dialog 729, ";
  const std::string line = rendered.substr(0, rendered.find('\n'));
  return line.compare(0, before.size(), before) == 0 ? line.substr(before.size()) : "(no style) " + line;
}

TEST(HumanOutput, EachDialogStyleByItsName) {
  for (const auto& [constant, style] : hostDialogStyles)
    EXPECT_EQ(styleShown(style), readAloud(constant)) << constant;
  // The plug-in's boards, in the style that host.h names for them.
  EXPECT_EQ(styleShown(dialogStyleList), "list");
  // Numbers the host has no style for.
  for (int style : {-1, 6, INT32_MIN, INT32_MAX}) EXPECT_EQ(styleShown(style), "unknown style") << style;
}

}  // namespace

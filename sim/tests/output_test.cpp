// What the player sees: the records as JSON lines, and as chat lines and dialog boxes for people.
#include "output.h"

#include <gtest/gtest.h>

#include "text.h"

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

const sim::OutputOptions json{true, false, false};
const sim::OutputOptions jsonWithHostCalls{true, true, false};
const sim::OutputOptions plain{false, false, false};
const sim::OutputOptions colored{false, false, true};

TEST(JsonOutput, EscapesWhatJsonRequiresAndNothingElse) {
  EXPECT_EQ(sim::jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(sim::jsonString("1\t2\n3\r4\b5\f6"), "\"1\\t2\\n3\\r4\\b5\\f6\"");
  EXPECT_EQ(sim::jsonString(std::string("\x01\x1f\x7f/", 4)), "\"\\u0001\\u001f\x7f/\"");
  EXPECT_EQ(sim::jsonString("{FFFFFF}Убил %i"), "\"{FFFFFF}Убил %i\"");
}

TEST(JsonOutput, DecodesWindows1251) {
  EXPECT_EQ(sim::cp1251ToUtf8("\xCF\xEE\xE4\xF1\xF7\xB8\xF2 \xE2\xEA\xEB\xFE\xF7\xB8\xED"),
            "Подсчёт включён");
  EXPECT_EQ(sim::cp1251ToUtf8("\xB9 \x85 \x88"), "№ … €");
  EXPECT_EQ(sim::cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz");  // the unassigned byte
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
            "\x1b[2m[62:03.004]\x1b[0m \x1b[38;2;16;32;48mhi\x1b[0m\n");
}

TEST(HumanOutput, OnlyWellFormedTagsRecolour) {
  EXPECT_EQ(sim::renderColoredText("{12345}a{GGGGGG}b{1234567}c{abcdef", -1, false),
            "{12345}a{GGGGGG}b{1234567}c{abcdef");
  EXPECT_EQ(sim::renderColoredText("{000000} {FFFFFF}0", -1, true),
            "\x1b[38;2;0;0;0m \x1b[38;2;255;255;255m0\x1b[0m");
  EXPECT_EQ(sim::renderColoredText("no tags", -1, true), "no tags");
}

TEST(HumanOutput, TabsMoveToTheNextColumnOfEight) {
  EXPECT_EQ(sim::renderColoredText("ab\tc", -1, false), "ab      c");
  EXPECT_EQ(sim::renderColoredText("{FF0000}Вася\t1\t2", -1, false), "Вася    1       2");
  EXPECT_EQ(sim::renderColoredText("12345678\tx", -1, false), "12345678        x");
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
  EXPECT_EQ(sim::renderDialogBox(dialog("A long caption", "x", "Close", ""), false),
            "┌─ A long caption ─┐\n"
            "│ x                │\n"
            "├──────────────────┤\n"
            "│     [Close]      │\n"
            "└──────────────────┘\n");
  EXPECT_EQ(sim::renderDialogBox(dialog("", "x", "", ""), false),
            "┌───┐\n"
            "│ x │\n"
            "└───┘\n");
  EXPECT_EQ(sim::renderDialogBox(dialog("C", "", "Yes please", "No"), false),
            "┌─ C ────────────────┐\n"
            "│                    │\n"
            "├────────────────────┤\n"
            "│ [Yes please]  [No] │\n"
            "└────────────────────┘\n");
}

TEST(HumanOutput, ColourOnlyAtATerminalWithoutNoColor) {
  EXPECT_TRUE(sim::wantsColor(false, true, nullptr));
  EXPECT_FALSE(sim::wantsColor(false, true, ""));
  EXPECT_FALSE(sim::wantsColor(false, true, "1"));
  EXPECT_FALSE(sim::wantsColor(false, false, nullptr));
  EXPECT_FALSE(sim::wantsColor(true, true, nullptr));
}

}  // namespace

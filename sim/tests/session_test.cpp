// Reading session scripts: what each line becomes, and the one error line for a bad script.
#include "session.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "parse_session.h"
#include "printable.h"

namespace {

using sim::Action;

std::vector<Action> parsed(const std::string& script) {
  std::vector<Action> actions;
  std::string error;
  EXPECT_TRUE(sim::parseSession(script, "s.session", actions, error)) << error;
  return actions;
}

Action parsedOne(const std::string& script) {
  std::vector<Action> actions = parsed(script);
  EXPECT_EQ(actions.size(), 1u) << script;
  return actions.empty() ? Action(Action::Kind::start) : actions[0];
}

// Each row is named by what it shows: letters, digits and underscores, unique in the table (GoogleTest
// refuses the run otherwise), so that a test keeps its name when rows are added.
struct BadScript {
  const char* name;
  const char* script;
  const char* error;
};

// A failure shows the script with every byte outside printable ASCII escaped, on one line.
void PrintTo(const BadScript& bad, std::ostream* out) { *out << printableBytes(bad.script); }

class RefusedScript : public testing::TestWithParam<BadScript> {};

TEST_P(RefusedScript, NamesTheFirstBadLineAndKeepsNothing) {
  std::vector<Action> actions;
  std::string error;
  EXPECT_FALSE(sim::parseSession(GetParam().script, "s.session", actions, error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_TRUE(actions.empty());
}

// clang-format off
const BadScript badScripts[] = {
    {"unknown_action", "dance", "s.session:1: unknown action \"dance\""},
    {"action_in_capitals", "Start", "s.session:1: unknown action \"Start\""},
    // A word is shown as it is, but for control characters and bytes that are not UTF-8.
    {"cyrillic_action_shown_as_is", "\xD1\x82\xD0\xB0\xD0\xBD\xD0\xB5\xD1\x86",  // танец
     "s.session:1: unknown action \"\xD1\x82\xD0\xB0\xD0\xBD\xD0\xB5\xD1\x86\""},
    // A carriage return ends a line only just before its line feed. Where no line feed ends the
    // first line, the script holds none, and its lines may end in carriage returns alone.
    {"carriage_return_before_crlf", "start\r\r\n", "s.session:1: the line holds a carriage return (\\x0D) before its end"},
    {"escape_in_action", "dan\x1B[31mce", "s.session:1: unknown action \"dan\\x1B[31mce\""},
    {"bytes_not_utf8_in_action", "dan\xFF\xC1\x81" "ce", "s.session:1: unknown action \"dan\\xFF\\xC1\\x81ce\""},
    {"delete_in_number", "wait 1\x7F", "s.session:1: MS must be a number from 0 to 4294967295, not \"1\\x7F\""},
    {"c1_control_in_word", "samp \xC2\x9Bon", "s.session:1: samp takes \"on\" or \"off\", not \"\\xC2\\x9Bon\""},
    {"line_numbers_count_blanks_and_comments", "start\n\n# comment\n  frame 2 3", "s.session:4: too many words: expected \"frame [N]\""},
    {"crlf_line_endings", "start\r\nframe 0\r\n", "s.session:2: N must be a number from 1 to 1000000, not \"0\""},
    {"first_bad_line_is_named", "frame x\ndance", "s.session:1: N must be a number from 1 to 1000000, not \"x\""},
    {"frame_count_too_large", "frame 1000001", "s.session:1: N must be a number from 1 to 1000000, not \"1000001\""},
    {"frame_count_not_whole", "frame 1.5", "s.session:1: N must be a number from 1 to 1000000, not \"1.5\""},
    {"start_with_a_word", "start now", "s.session:1: too many words: expected \"start\""},

    {"player_too_few_words", "player 3", "s.session:1: too few words: expected \"player ID NAME [COLOR]\""},
    {"player_too_many_words", "player 3 Bob FFFFFFFF x", "s.session:1: too many words: expected \"player ID NAME [COLOR]\""},
    {"player_id_too_large", "player 65536 Bob", "s.session:1: ID must be a number from 0 to 65535, not \"65536\""},
    {"player_id_negative", "player -1 Bob", "s.session:1: ID must be a number from 0 to 65535, not \"-1\""},
    {"player_id_with_plus_sign", "player +3 Bob", "s.session:1: ID must be a number from 0 to 65535, not \"+3\""},
    {"player_id_in_hex", "player 0x10 Bob", "s.session:1: ID must be a number from 0 to 65535, not \"0x10\""},
    {"player_id_past_64_bits", "player 99999999999999999999 Bob",
     "s.session:1: ID must be a number from 0 to 65535, not \"99999999999999999999\""},
    // No minus sign where the range has no negative numbers, not even before a zero.
    {"player_id_minus_zero", "player -0 Bob", "s.session:1: ID must be a number from 0 to 65535, not \"-0\""},
    // 2^64 + 1, which a 64-bit count would wrap round to 1.
    {"player_id_wrapping_64_bits", "player 18446744073709551617 Bob",
     "s.session:1: ID must be a number from 0 to 65535, not \"18446744073709551617\""},
    {"color_of_six_digits", "player 3 Bob FFFFFF", "s.session:1: COLOR must be 8 hex digits, AARRGGBB, not \"FFFFFF\""},
    {"color_not_hex", "player 3 Bob FFGGFFFF", "s.session:1: COLOR must be 8 hex digits, AARRGGBB, not \"FFGGFFFF\""},
    // Names and typed text go through the UTF-8 reader and the conversion, whose edges text_test.cpp
    // tests; what a message says of each kind of letter they refuse.
    {"name_letter_outside_cp1251", "player 3 Bob\xF0\x9F\x98\x80",
     "s.session:1: NAME has a letter that Windows-1251 lacks: \xF0\x9F\x98\x80 (U+1F600)"},
    {"name_greek_letter", "player 3 \xCE\xA9mega", "s.session:1: NAME has a letter that Windows-1251 lacks: \xCE\xA9 (U+03A9)"},
    {"name_c1_control", "player 3 Bob\xC2\x9B", "s.session:1: NAME has a letter that Windows-1251 lacks: \\xC2\\x9B (U+009B)"},
    {"name_not_utf8", "player 3 B\xFF\xFEob", "s.session:1: NAME is not valid UTF-8: \"B\\xFF\\xFEob\""},
    {"name_overlong_nul", "player 3 B\xC0\x80ob", "s.session:1: NAME is not valid UTF-8: \"B\\xC0\\x80ob\""},  // an overlong NUL

    {"leave_too_few_words", "leave", "s.session:1: too few words: expected \"leave ID\""},
    {"leave_too_many_words", "leave 1 2", "s.session:1: too many words: expected \"leave ID\""},
    {"local_id_not_a_number", "local me", "s.session:1: ID must be a number from 0 to 65535, not \"me\""},
    {"game_too_few_words", "game", "s.session:1: too few words: expected \"game none|STATE\""},
    {"game_state_not_a_number", "game nine",
     "s.session:1: STATE must be \"none\" or a number from -2147483648 to 2147483647, not \"nine\""},
    {"game_state_lone_minus", "game -", "s.session:1: STATE must be \"none\" or a number from -2147483648 to 2147483647, not \"-\""},
    {"game_state_past_64_bits", "game -18446744073709551617",
     "s.session:1: STATE must be \"none\" or a number from -2147483648 to 2147483647, not "
     "\"-18446744073709551617\""},
    {"game_state_too_large", "game 2147483648",
     "s.session:1: STATE must be \"none\" or a number from -2147483648 to 2147483647, not \"2147483648\""},
    {"samp_neither_on_nor_off", "samp yes", "s.session:1: samp takes \"on\" or \"off\", not \"yes\""},
    {"samp_too_many_words", "samp on off", "s.session:1: too many words: expected \"samp on|off\""},

    {"wait_too_few_words", "wait", "s.session:1: too few words: expected \"wait MS\""},
    {"wait_negative", "wait -5", "s.session:1: MS must be a number from 0 to 4294967295, not \"-5\""},
    {"wait_too_large", "wait 4294967296", "s.session:1: MS must be a number from 0 to 4294967295, not \"4294967296\""},
    {"wait_past_64_bits", "wait 18446744073709551617",
     "s.session:1: MS must be a number from 0 to 4294967295, not \"18446744073709551617\""},
    {"waits_past_the_clock", "wait 4294967295\nwait 0\nwait 1",
     "s.session:3: the waits add up to 4294967296 ms, past the end of the host's clock at 4294967295 ms"},

    {"death_too_few_words", "death 1", "s.session:1: too few words: expected \"death KILLER VICTIM [REASON]\""},
    {"death_too_many_words", "death 1 2 3 4", "s.session:1: too many words: expected \"death KILLER VICTIM [REASON]\""},
    {"death_killer_too_large", "death 70000 1", "s.session:1: KILLER must be a number from 0 to 65535, not \"70000\""},
    {"death_victim_not_a_number", "death 1 x", "s.session:1: VICTIM must be a number from 0 to 65535, not \"x\""},
    {"death_reason_too_large", "death 1 2 256", "s.session:1: REASON must be a number from 0 to 255, not \"256\""},

    {"rpc_too_few_words", "rpc 55", "s.session:1: too few words: expected \"rpc ID HEX [BITS]\""},
    {"rpc_too_many_words", "rpc 55 00 8 9", "s.session:1: too many words: expected \"rpc ID HEX [BITS]\""},
    {"rpc_id_negative", "rpc -1 00", "s.session:1: ID must be a number from 0 to 2147483647, not \"-1\""},
    {"rpc_hex_half_byte", "rpc 55 0", "s.session:1: HEX must be whole bytes of hex digits, not \"0\""},
    {"rpc_hex_not_hex", "rpc 55 0g", "s.session:1: HEX must be whole bytes of hex digits, not \"0g\""},
    {"rpc_bits_past_the_bytes", "rpc 55 0102 17", "s.session:1: BITS must be a number from 0 to 16, not \"17\""},

    {"type_without_text", "type", "s.session:1: too few words: expected \"type TEXT...\""},
    {"type_with_blanks_only", "type   ", "s.session:1: too few words: expected \"type TEXT...\""},
    {"type_with_comment_only", "type# a comment", "s.session:1: too few words: expected \"type TEXT...\""},
    {"type_with_blanks_and_comment", "type   # #1", "s.session:1: too few words: expected \"type TEXT...\""},
    {"type_letter_outside_cp1251", "type gg \xF0\x9F\x98\x80", "s.session:1: TEXT has a letter that Windows-1251 lacks: \xF0\x9F\x98\x80 (U+1F600)"},
    {"type_cut_letter", "type \xE2\x82", "s.session:1: TEXT is not valid UTF-8: \"\\xE2\\x82\""},

    // What cannot be seen, or looks like a blank, is shown by its code point.
    {"no_break_space_in_action", "player\xC2\xA0" "1 Bob", "s.session:1: unknown action \"player<U+00A0>1\""},
    {"byte_order_mark_on_second_line", "start\n\xEF\xBB\xBF" "frame", "s.session:2: unknown action \"<U+FEFF>frame\""},
    {"soft_hyphen_in_action", "sa\xC2\xADmp on", "s.session:1: unknown action \"sa<U+00AD>mp\""},
    {"ideographic_space_after_action", "samp\xE3\x80\x80on", "s.session:1: unknown action \"samp<U+3000>on\""},
    {"right_to_left_override_in_word", "samp o\xE2\x80\xAEn", "s.session:1: samp takes \"on\" or \"off\", not \"o<U+202E>n\""},
    {"language_tag_in_word", "samp \xF3\xA0\x80\x81on", "s.session:1: samp takes \"on\" or \"off\", not \"<U+E0001>on\""},
    {"zero_width_space_in_number", "wait 1\xE2\x80\x8B", "s.session:1: MS must be a number from 0 to 4294967295, not \"1<U+200B>\""},
    {"zero_width_space_in_name", "player 3 Bo\xE2\x80\x8B" "b", "s.session:1: NAME has a letter that Windows-1251 lacks: U+200B"},
    {"word_joiner_in_text", "type gg\xE2\x81\xA0wp", "s.session:1: TEXT has a letter that Windows-1251 lacks: U+2060"},
    // A carriage return anywhere else in a line, typed text and comments too.
    {"carriage_return_inside_typed_text", "type hello\rtype /Mykills\r\n",
     "s.session:1: the line holds a carriage return (\\x0D) before its end"},
    {"carriage_return_inside_a_name", "start\r\nplayer 3 Car\rReturn", "s.session:2: the line holds a carriage return (\\x0D) before its end"},
    {"carriage_return_inside_a_comment", "start\n# a comment\r\r\n", "s.session:2: the line holds a carriage return (\\x0D) before its end"},
    {"carriage_returns_alone_for_line_ends", "player 0 A\rstart\r",
     "s.session:1: the line holds a carriage return (\\x0D) before its end, and no line feed ends the line: "
     "lines end in a line feed, not in a carriage return alone"},


    // Words past each action's last, and the first numbers past each range.
    {"color_of_ten_digits", "player 3 Bob FFFFFFFF00", "s.session:1: COLOR must be 8 hex digits, AARRGGBB, not \"FFFFFFFF00\""},
    {"color_of_nine_digits", "player 3 Bob FFFFFFFFF", "s.session:1: COLOR must be 8 hex digits, AARRGGBB, not \"FFFFFFFFF\""},
    {"local_too_many_words", "local 1 2", "s.session:1: too many words: expected \"local ID\""},
    {"game_too_many_words", "game none 9", "s.session:1: too many words: expected \"game none|STATE\""},
    {"wait_too_many_words", "wait 1 2", "s.session:1: too many words: expected \"wait MS\""},
    {"leave_id_too_large", "leave 65536", "s.session:1: ID must be a number from 0 to 65535, not \"65536\""},
    {"local_id_too_large", "local 65536", "s.session:1: ID must be a number from 0 to 65535, not \"65536\""},
    {"victim_too_large", "death 1 65536", "s.session:1: VICTIM must be a number from 0 to 65535, not \"65536\""},
    {"reason_negative", "death 1 2 -1", "s.session:1: REASON must be a number from 0 to 255, not \"-1\""},
    {"rpc_id_too_large", "rpc 2147483648 00", "s.session:1: ID must be a number from 0 to 2147483647, not \"2147483648\""},
    {"bits_negative", "rpc 55 0102 -1", "s.session:1: BITS must be a number from 0 to 16, not \"-1\""},
    {"frame_count_negative", "frame -1", "s.session:1: N must be a number from 1 to 1000000, not \"-1\""},

};
// clang-format on

std::string caseName(const testing::TestParamInfo<BadScript>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(BadLines, RefusedScript, testing::ValuesIn(badScripts), caseName);

TEST(SessionScript, NulByteInsideALineIsRefused) {
  // Kept apart from the table: a C string would end at the NUL.
  std::vector<Action> actions;
  std::string error;
  EXPECT_FALSE(sim::parseSession(std::string("start\nframe\0 2\n", 15), "s.session", actions, error));
  EXPECT_EQ(error, "s.session:2: the line holds a NUL byte");
  // With a carriage return in the line too, the first of the two is said.
  EXPECT_FALSE(sim::parseSession(std::string("start\nfr\0a\rme\n", 14), "s.session", actions, error));
  EXPECT_EQ(error, "s.session:2: the line holds a NUL byte");
  EXPECT_FALSE(sim::parseSession(std::string("start\nfr\ra\0me\n", 14), "s.session", actions, error));
  EXPECT_EQ(error, "s.session:2: the line holds a carriage return (\\x0D) before its end");
}

// Past any line's bound: the words' rules do not lean on it.
TEST(ScriptReaderLineByLine, HugeWordGivesAShortError) {
  const std::string word(5000000, 'a');
  sim::ScriptReader reader("s.session");
  std::optional<Action> action;
  std::string error;
  EXPECT_FALSE(reader.readLine(word, 1, action, error));
  EXPECT_EQ(error, "s.session:1: unknown action \"" + std::string(39, 'a') + "…\" (5000000 bytes)");
  // The bad byte at its end is what the error shows.
  EXPECT_FALSE(reader.readLine("player 1 " + word + "\xFF", 1, action, error));
  EXPECT_EQ(error,
            "s.session:1: NAME is not valid UTF-8: \"…" + std::string(16, 'a') + "\\xFF\" (5000001 bytes)");
}

TEST(SessionScript, OptionalWordsTakeTheirDefaults) {
  const Action player = parsedOne("player 3 Bob");
  EXPECT_EQ(player.kind, Action::Kind::player);
  EXPECT_EQ(player.playerId, 3);
  EXPECT_EQ(player.text, "Bob");
  EXPECT_EQ(player.color, 0xFFFFFFFFu);

  EXPECT_EQ(parsedOne("frame").frames, 1);
  EXPECT_EQ(parsedOne("death 1 2").payload, (std::vector<uint8_t>{1, 0, 2, 0, 0}));
  EXPECT_EQ(parsedOne("rpc 9 0a0b").bitLength, 16);
}

TEST(SessionScript, NumbersAtTheEndsOfTheirRanges) {
  EXPECT_EQ(parsedOne("player 65535 Bob 00000000").playerId, 65535);
  EXPECT_EQ(parsedOne("player 65535 Bob 00000000").color, 0u);
  EXPECT_EQ(parsedOne("player 7 Bob 80aB12cD").color, 0x80AB12CDu);
  EXPECT_EQ(parsedOne("local 0").playerId, 0);
  EXPECT_EQ(parsedOne("frame 1000000").frames, 1000000);
  EXPECT_EQ(parsedOne("wait 4294967295").milliseconds, 4294967295u);
  EXPECT_EQ(parsedOne("wait 0").milliseconds, 0u);
  EXPECT_EQ(parsedOne("game -2147483648").gameState, -2147483647 - 1);
  EXPECT_EQ(parsedOne("game 9").gameState, 9);
  EXPECT_FALSE(parsedOne("game none").gameState.has_value());
  EXPECT_EQ(parsedOne("rpc 2147483647 00").rpcId, 2147483647);
  EXPECT_EQ(parsedOne("rpc 55 0102 0").bitLength, 0);
  EXPECT_EQ(parsedOne("rpc 55 0102 16").bitLength, 16);
  EXPECT_EQ(parsedOne("rpc 0 00").rpcId, 0);
  EXPECT_EQ(parsedOne("leave 65535").playerId, 65535);
  EXPECT_EQ(parsedOne("local 65535").playerId, 65535);
  EXPECT_EQ(parsedOne("frame 1").frames, 1);
  EXPECT_EQ(parsedOne("death 0 65535 0").payload, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0x00}));
}

TEST(SessionScript, DeathMessageIsWrittenAsTheNetworkLibraryWritesIt) {
  const Action death = parsedOne("death 258 513 47");
  EXPECT_EQ(death.kind, Action::Kind::death);
  EXPECT_EQ(death.rpcId, 55);
  EXPECT_EQ(death.payload, (std::vector<uint8_t>{0x02, 0x01, 0x01, 0x02, 0x2F}));
  EXPECT_EQ(death.bitLength, 40);
  EXPECT_EQ(parsedOne("death 65535 0 255").payload, (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x00, 0xFF}));
}

TEST(SessionScript, RawRpcKeepsItsBytesAndBitLength) {
  const Action rpc = parsedOne("rpc 7 A0ff3c 20");
  EXPECT_EQ(rpc.kind, Action::Kind::rpc);
  EXPECT_EQ(rpc.rpcId, 7);
  EXPECT_EQ(rpc.payload, (std::vector<uint8_t>{0xA0, 0xFF, 0x3C}));
  EXPECT_EQ(rpc.bitLength, 20);
}

TEST(SessionScript, TypedLineIsTheRestOfTheLineUpToItsComment) {
  EXPECT_EQ(parsedOne("type  /Topkillers now").text, "/Topkillers now");
  EXPECT_EQ(parsedOne("\ttype\tgg  wp  \t").text, "gg  wp");
  EXPECT_EQ(parsedOne("type gg Smoke      # not a command").text, "gg Smoke");
  EXPECT_EQ(parsedOne("type /Tk#off").text, "/Tk");
}

TEST(SessionScript, TextsBecomeWindows1251) {
  // Вася, and Подсчёт with its ё, the one letter outside the block of the alphabet.
  EXPECT_EQ(parsedOne("player 5 \xD0\x92\xD0\xB0\xD1\x81\xD1\x8F").text, "\xC2\xE0\xF1\xFF");
  EXPECT_EQ(parsedOne("type \xD0\x9F\xD0\xBE\xD0\xB4\xD1\x81\xD1\x87\xD1\x91\xD1\x82").text,
            "\xCF\xEE\xE4\xF1\xF7\xB8\xF2");
  // Longer than the client's 24 letters: the player passes it on whole.
  EXPECT_EQ(parsedOne("player 5 Abcdefghijklmnopqrstuvwxyz0123").text, "Abcdefghijklmnopqrstuvwxyz0123");
}

TEST(SessionScript, ACarriageReturnEndsALineOnlyBeforeItsLineFeedOrAtTheEnd) {
  EXPECT_EQ(parsed("start\r\nframe 2\r\nsamp off\r").size(), 3u);
  EXPECT_EQ(parsedOne("type gg\r\n").text, "gg");
}

TEST(SessionScript, CommentsBlankLinesAndLineEndsLeaveTheLineNumbers) {
  const std::string script =
      "\xEF\xBB\xBF# a session\r\n\r\n   \t\nstart # the game is up\r\nframe 3#three\nsamp off";
  const std::vector<Action> actions = parsed(script);
  const std::vector<sim::NumberedAction> numbered = sim::actionsOfLines(script);
  ASSERT_EQ(actions.size(), 3u);
  ASSERT_EQ(numbered.size(), 3u);
  EXPECT_EQ(actions[0].kind, Action::Kind::start);
  EXPECT_EQ(numbered[0].line, 4);
  EXPECT_EQ(actions[1].frames, 3);
  EXPECT_EQ(numbered[1].line, 5);
  EXPECT_EQ(actions[2].kind, Action::Kind::samp);
  EXPECT_FALSE(actions[2].clientInitialized);
  EXPECT_EQ(numbered[2].line, 6);
}

TEST(SessionScript, EmptyScriptPlaysNothing) {
  EXPECT_TRUE(parsed("").empty());
  EXPECT_TRUE(parsed("# nothing but a comment\n").empty());
}

// The frames of a session are bounded, so that no script keeps the host busy for long: whole
// `frame 1000000` lines up to the bound, for the tests below.
constexpr uint64_t fullFrameLines = sim::maxFramesInSession / sim::maxFramesAtOnce;
static_assert(fullFrameLines * sim::maxFramesAtOnce == sim::maxFramesInSession);

std::string framesPastTheBound(uint64_t total) {
  return "the frames add up to " + std::to_string(total) + ", past the most a session may run, " +
         std::to_string(sim::maxFramesInSession);
}

TEST(SessionScript, FramesAddUpToTheSessionsBoundAndNoFurther) {
  std::string script = "start\n";
  for (uint64_t line = 0; line < fullFrameLines; ++line) script += "frame 1000000\n";
  EXPECT_EQ(parsed(script).size(), fullFrameLines + 1);

  // The line that passes the bound is named, whatever follows it, and nothing is kept.
  std::vector<Action> actions;
  std::string error;
  EXPECT_FALSE(sim::parseSession(script + "# one more\nframe\nframe\n", "s.session", actions, error));
  EXPECT_EQ(error, "s.session:" + std::to_string(fullFrameLines + 3) + ": " +
                       framesPastTheBound(sim::maxFramesInSession + 1));
  EXPECT_TRUE(actions.empty());
}

// Read one line at a time, as live play reads: a bad line is reported and reading goes on. The lines
// are numbered as the splitter numbers them, past the help and the lines it refused too.
TEST(ScriptReaderLineByLine, BadLinesCountAndLeaveTheReaderAsItWas) {
  sim::ScriptReader reader("<stdin>");
  std::optional<Action> action;
  std::string error;
  EXPECT_TRUE(reader.readLine("wait 4294967000", 1, action, error));
  ASSERT_TRUE(action);
  EXPECT_FALSE(reader.readLine("wait 296", 2, action, error));
  EXPECT_EQ(
      error,
      "<stdin>:2: the waits add up to 4294967296 ms, past the end of the host's clock at 4294967295 ms");
  EXPECT_FALSE(action);
  EXPECT_FALSE(reader.readLine("frame 0", 3, action, error));
  EXPECT_EQ(error, "<stdin>:3: N must be a number from 1 to 1000000, not \"0\"");
  EXPECT_TRUE(reader.readLine("", 4, action, error));
  EXPECT_FALSE(action);
  // The refused wait took nothing of the clock: what is left of it can still be waited.
  EXPECT_TRUE(reader.readLine("wait 295", 7, action, error));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->milliseconds, 295u);
}

// As live play reads: the line past the bound is refused, and play goes on with what still fits.
TEST(ScriptReaderLineByLine, AFrameLinePastTheBoundIsRefusedAndTakesNoneOfIt) {
  sim::ScriptReader reader("<stdin>");
  std::optional<Action> action;
  std::string error;
  int number = 0;
  for (uint64_t line = 1; line < fullFrameLines; ++line)
    ASSERT_TRUE(reader.readLine("frame 1000000", ++number, action, error));
  EXPECT_TRUE(reader.readLine("frame 999999", ++number, action, error));  // one frame short of the bound
  EXPECT_FALSE(reader.readLine("frame 2", ++number, action, error));
  EXPECT_EQ(error, "<stdin>:" + std::to_string(fullFrameLines + 1) + ": " +
                       framesPastTheBound(sim::maxFramesInSession + 1));
  EXPECT_FALSE(action);
  EXPECT_TRUE(reader.readLine("frame 1", ++number, action, error));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->frames, 1);
  EXPECT_FALSE(reader.readLine("frame", ++number, action, error));
  EXPECT_EQ(error, "<stdin>:" + std::to_string(fullFrameLines + 3) + ": " +
                       framesPastTheBound(sim::maxFramesInSession + 1));
  // Other actions still play.
  EXPECT_TRUE(reader.readLine("type /Mykills", ++number, action, error));
  EXPECT_TRUE(action);
}

}  // namespace

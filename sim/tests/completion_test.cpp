// What Tab offers in live play, for the line up to the cursor.
#include "completion.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "printable.h"
#include "session.h"

namespace {

// Each row is named by what it shows: letters, digits and underscores, unique in the table.
struct Case {
  const char* name;
  const char* beforeCursor;
  std::size_t wordStart;
  std::vector<std::string> candidates;
};

// A failure shows the line up to the cursor, a tab as \x09.
void PrintTo(const Case& row, std::ostream* out) { *out << printableBytes(row.beforeCursor); }

class CompletedLine : public testing::TestWithParam<Case> {};

TEST_P(CompletedLine, OffersTheWordsThatFitWhereTheWordStarts) {
  const sim::Completion completion = sim::completeLine(GetParam().beforeCursor);
  EXPECT_EQ(completion.candidates, GetParam().candidates);
  if (!GetParam().candidates.empty()) {
    EXPECT_EQ(completion.wordStart, GetParam().wordStart);
  }
}

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

const std::vector<std::string> actions = {"player", "leave", "local", "game", "samp", "start",
                                          "frame",  "wait",  "death", "rpc",  "type", "help"};
const std::vector<std::string> commands = {"/Tk",        "/Clearrr", "/Topkillers",
                                           "/Topdeaths", "/Mykills", "/Mydeaths"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(LiveCompletion, CompletedLine, testing::Values(
    // The first word: every action, then those that start with what is typed, letter case and all.
    Case{"empty_line_offers_every_action", "", 0, actions},
    Case{"blanks_offer_every_action", "  \t", 3, actions},
    Case{"s_offers_samp_and_start", "s", 0, {"samp", "start"}},
    Case{"action_after_blanks", "  ty", 2, {"type"}},
    Case{"whole_action", "type", 0, {"type"}},
    Case{"action_in_capitals_offers_nothing", "Ty", 0, {}},
    Case{"unknown_letter_offers_nothing", "x", 0, {}},
    // After "type ": the commands, whatever the letter case of what is typed.
    Case{"type_offers_every_command", "type ", 5, commands},
    Case{"slash_after_a_tab", "type\t /", 6, commands},
    Case{"commands_starting_with_T", "type /T", 5, {"/Tk", "/Topkillers", "/Topdeaths"}},
    Case{"command_in_lower_case", "type /myk", 5, {"/Mykills"}},
    Case{"command_in_capitals", " type /TOPD", 6, {"/Topdeaths"}},
    Case{"command_in_capitals_with_an_A", "type /CLEA", 5, {"/Clearrr"}},
    Case{"whole_command", "type /Mykills", 5, {"/Mykills"}},
    // After an action, the fixed words its usage names there: "samp on|off", "game none|STATE".
    Case{"samp_offers_on_and_off", "samp ", 5, {"on", "off"}},
    Case{"samp_o_offers_on_and_off", "samp o", 5, {"on", "off"}},
    Case{"samp_of_offers_off", "samp of", 5, {"off"}},
    Case{"samp_word_after_blanks", " samp\t on", 7, {"on"}},
    Case{"game_offers_none", "game ", 5, {"none"}},
    Case{"game_n_offers_none", "game  n", 6, {"none"}},
    Case{"fixed_word_in_capitals_offers_nothing", "samp On", 0, {}},
    Case{"nothing_for_a_game_state", "game 3", 0, {}},
    Case{"nothing_past_the_fixed_word", "samp on ", 0, {}},
    Case{"nothing_past_the_game_word", "game none o", 0, {}},
    Case{"nothing_in_a_comment", "samp # o", 0, {}},
    Case{"nothing_after_a_word_like_an_action", "sampo o", 0, {}},
    Case{"nothing_for_a_frame_count", "frame ", 0, {}},
    Case{"nothing_for_a_player_name", "player 1 ", 0, {}},
    // Nothing past the command, in a chat line, or after any other action.
    Case{"nothing_past_the_command", "type /Mykills ", 0, {}},
    Case{"nothing_in_a_chat_line", "type gg /T", 0, {}},
    Case{"nothing_for_chat_text", "type g", 0, {}},
    Case{"nothing_after_an_unknown_action", "typed /T", 0, {}},
    Case{"nothing_after_another_action", "player /T", 0, {}},
    Case{"nothing_for_a_wait", "wait ", 0, {}}),
    caseName);
// clang-format on

// A fixed word that Tab offers after an action makes a line the script reader takes: the usage it comes
// from and the reader agree.
TEST(LiveCompletion, EveryFixedWordOfferedIsReadAsAScriptReads) {
  std::vector<std::string> lines;
  for (const sim::ActionWord& action : sim::actionWords) {
    if (action.takes != sim::Takes::words) continue;
    const std::string start = std::string(action.word) + " ";
    for (const std::string& word : sim::completeLine(start).candidates) {
      sim::ScriptReader reader("s.session");
      std::optional<sim::Action> read;
      std::string error;
      EXPECT_TRUE(reader.readLine(start + word, 1, read, error)) << error;
      EXPECT_TRUE(read.has_value()) << start + word;
      lines.push_back(start + word);
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"game none", "samp on", "samp off"}));
}

TEST(LiveCompletion, SharedStartIsWhatEveryCandidateBeginsWith) {
  EXPECT_EQ(sim::sharedStart({}), "");
  EXPECT_EQ(sim::sharedStart({"/Mykills"}), "/Mykills");
  EXPECT_EQ(sim::sharedStart({"/Mykills", "/Mydeaths"}), "/My");
  EXPECT_EQ(sim::sharedStart({"/Topkillers", "/Tk", "/Topdeaths"}), "/T");
  EXPECT_EQ(sim::sharedStart({"samp", "start"}), "s");
}

}  // namespace

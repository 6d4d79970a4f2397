// What Tab offers in live play, for the line up to the cursor.
#include "completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* beforeCursor;
  std::size_t wordStart;
  std::vector<std::string> candidates;
};

class CompletedLine : public testing::TestWithParam<Case> {};

TEST_P(CompletedLine, OffersTheWordsThatFitWhereTheWordStarts) {
  const sim::Completion completion = sim::completeLine(GetParam().beforeCursor);
  EXPECT_EQ(completion.candidates, GetParam().candidates);
  if (!GetParam().candidates.empty()) {
    EXPECT_EQ(completion.wordStart, GetParam().wordStart);
  }
}

// Named by the case's place in the table and its letters, so that a failure points at its row.
std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string letters;
  for (const char* c = info.param.beforeCursor; *c != '\0'; ++c)
    letters += (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ? *c : '_';
  return std::to_string(info.index) + "_" + letters;
}

const std::vector<std::string> commands = {"/Tk",        "/Clearrr", "/Topkillers",
                                           "/Topdeaths", "/Mykills", "/Mydeaths"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(LiveCompletion, CompletedLine, testing::Values(
    // The first word: every action, then those that start with what is typed, letter case and all.
    Case{"", 0, {"player", "leave", "local", "game", "samp", "start", "frame", "wait", "death", "rpc",
                 "type", "help"}},
    Case{"  \t", 3, {"player", "leave", "local", "game", "samp", "start", "frame", "wait", "death", "rpc",
                     "type", "help"}},
    Case{"s", 0, {"samp", "start"}},
    Case{"  ty", 2, {"type"}},
    Case{"type", 0, {"type"}},
    Case{"Ty", 0, {}},
    Case{"x", 0, {}},
    // After "type ": the commands, whatever the letter case of what is typed.
    Case{"type ", 5, commands},
    Case{"type\t /", 6, commands},
    Case{"type /T", 5, {"/Tk", "/Topkillers", "/Topdeaths"}},
    Case{"type /myk", 5, {"/Mykills"}},
    Case{" type /TOPD", 6, {"/Topdeaths"}},
    Case{"type /Mykills", 5, {"/Mykills"}},
    // Nothing past the command, in a chat line, or after any other action.
    Case{"type /Mykills ", 0, {}},
    Case{"type gg /T", 0, {}},
    Case{"type g", 0, {}},
    Case{"typed /T", 0, {}},
    Case{"player /T", 0, {}},
    Case{"wait ", 0, {}}),
    caseName);
// clang-format on

TEST(LiveCompletion, SharedStartIsWhatEveryCandidateBeginsWith) {
  EXPECT_EQ(sim::sharedStart({}), "");
  EXPECT_EQ(sim::sharedStart({"/Mykills"}), "/Mykills");
  EXPECT_EQ(sim::sharedStart({"/Mykills", "/Mydeaths"}), "/My");
  EXPECT_EQ(sim::sharedStart({"/Topkillers", "/Tk", "/Topdeaths"}), "/T");
  EXPECT_EQ(sim::sharedStart({"samp", "start"}), "s");
}

}  // namespace

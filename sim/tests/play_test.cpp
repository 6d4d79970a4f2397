// Playing a session: each record shown as the host makes it and none kept, a failed write ending the
// play, and who gets colour.
#include "play.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "simhost.h"

namespace {

using simhost::HostEvent;

void collect(const HostEvent& event, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(event.text);
}

TEST(HostSink, TakesEachRecordAsItIsMadeAndTheHostKeepsNone) {
  simhost::reset();
  simhost::typeLine("kept before");
  std::vector<std::string> seen;
  simhost::setEventSink(collect, &seen);
  EXPECT_EQ(seen, std::vector<std::string>{"kept before"});  // handed over, then forgotten
  EXPECT_TRUE(simhost::events().empty());

  simhost::typeLine("gg");
  EXPECT_EQ(seen, (std::vector<std::string>{"kept before", "gg"}));
  EXPECT_TRUE(simhost::events().empty());

  simhost::setEventSink(nullptr, nullptr);
  simhost::typeLine("kept after");
  EXPECT_EQ(seen.size(), 2u);
  ASSERT_EQ(simhost::events().size(), 1u);
  EXPECT_EQ(simhost::events()[0].text, "kept after");
  simhost::reset();
}

std::string readBack(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char piece[256];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;) text.append(piece, got);
  return text;
}

class PlaySession : public testing::Test {
 protected:
  void SetUp() override {
    simhost::reset();
    std::string error;
    ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  }
  void TearDown() override { simhost::unloadPlugin(); }
};

TEST_F(PlaySession, ShowsEveryRecordAndTheHostKeepsNone) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  sim::OutputOptions json;
  json.json = true;
  const std::string script = "player 0 Irdelo\nlocal 0\nstart\ndeath 0 0\ntype /Mykills\ntype gg\n";
  EXPECT_EQ(sim::playSession(script, "s.session", json, out, false), 0);
  EXPECT_TRUE(simhost::events().empty());
  const std::string shown = readBack(out);
  std::fclose(out);
  EXPECT_NE(shown.find("\"event\":\"chat\",\"color\":\"FFFF66FF\",\"text\":\"Сделано киллов - 1\"}\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\"event\":\"sent\",\"text\":\"gg\"}\n"), std::string::npos) << shown;
}

#if defined(__linux__)
TEST_F(PlaySession, StopsAtTheFirstWriteThatFails) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::string script;
  for (int line = 0; line < 1000; ++line) script += "type a line to fill the buffer\n";
  script += "wait 5000\n";
  EXPECT_EQ(sim::playSession(script, "s.session", sim::OutputOptions{}, full, false), ENOSPC);
  std::fclose(full);
  EXPECT_EQ(simhost::clockNow(), 0u) << "the wait after the failed write was played";
}
#endif

TEST(Colour, OnlyForAPersonAtATerminalThatShowsIt) {
  struct Case {
    bool json, terminal;
    const char* noColor;
    const char* term;
    bool wanted;
  };
  const Case cases[] = {
      {false, true, nullptr, "xterm-256color", true},
      {false, true, "", "xterm-256color", true},  // NO_COLOR set but empty counts as unset
      {false, true, nullptr, nullptr, true},      // a Windows console has no TERM
      {false, true, "1", "xterm-256color", false},
      {false, true, nullptr, "dumb", false},
      {false, true, nullptr, "", true},
      {false, false, nullptr, "xterm-256color", false},
      {true, true, nullptr, "xterm-256color", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sim::colorWanted(c.json, c.terminal, c.noColor, c.term), c.wanted)
        << "json " << c.json << ", terminal " << c.terminal << ", NO_COLOR "
        << (c.noColor ? c.noColor : "unset") << ", TERM " << (c.term ? c.term : "unset");
}

}  // namespace

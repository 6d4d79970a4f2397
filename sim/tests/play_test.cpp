// Playing a session: each record shown as the host makes it and none kept, a failed write ending the
// play, and who gets colour.
#include "play.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "color.h"
#include "simhost.h"

namespace {

using sim::Action;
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

// A script checked whole, as corvane-sim checks a file before it plays it.
sim::Session checked(const std::string& script) {
  sim::Session session;
  std::string error;
  EXPECT_TRUE(sim::checkSession("s.session", script, session, error)) << error;
  return session;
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
  EXPECT_EQ(sim::playSession(checked(script), json, out, false), 0);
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
  EXPECT_EQ(sim::playSession(checked(script), sim::OutputOptions{}, full, false), ENOSPC);
  std::fclose(full);
  EXPECT_EQ(simhost::clockNow(), 0u) << "the wait after the failed write was played";
}
#endif

// The rule's rows: what the environment says, what terminfo answers for the type (at the Windows
// console, the console's own answer), and the depth drawn.
TEST(Colour, AsDeepAsTheTerminalShows) {
  using sim::ColorDepth;
  constexpr int unknown = -1;                 // terminfo knows no such type, or there is none
  constexpr int console = sim::directColors;  // the Windows console, the escape codes taken
  struct Case {
    bool json, terminal;
    const char* noColor;
    const char* term;
    const char* colorTerm;
    int typeColors;
    ColorDepth depth;
  };
  const Case cases[] = {
      {false, true, nullptr, "xterm-256color", nullptr, 256, ColorDepth::xterm256},
      {false, true, nullptr, "xterm-256color", "truecolor", 256, ColorDepth::direct},
      {false, true, nullptr, "xterm", "24bit", 8, ColorDepth::direct},
      {false, true, nullptr, "vt100", "truecolor", 0, ColorDepth::direct},         // the emulator vouches
      {false, true, nullptr, "xterm-256color", "yes", 256, ColorDepth::xterm256},  // no word for 24 bits
      {false, true, nullptr, "xterm-direct", nullptr, 1 << 24, ColorDepth::direct},
      {false, true, nullptr, "xterm-88color", nullptr, 88, ColorDepth::basic},
      {false, true, nullptr, "xterm-16color", nullptr, 16, ColorDepth::basic},
      {false, true, nullptr, "xterm", nullptr, 8, ColorDepth::basic},
      {false, true, nullptr, "linux", nullptr, 8, ColorDepth::basic},
      {false, true, nullptr, "vt100", nullptr, 0, ColorDepth::none},
      {false, true, nullptr, "two-colours", nullptr, 2, ColorDepth::none},
      {false, true, nullptr, "xyzzy", nullptr, unknown, ColorDepth::none},
      {false, true, nullptr, "xyzzy", "truecolor", unknown, ColorDepth::none},
      {false, true, nullptr, "dumb", nullptr, 0, ColorDepth::none},
      {false, true, nullptr, "dumb", "truecolor", 0, ColorDepth::none},
      {false, true, nullptr, nullptr, nullptr, unknown, ColorDepth::none},  // a terminal of no type
      {false, true, nullptr, "", nullptr, unknown, ColorDepth::none},
      {false, true, nullptr, nullptr, "truecolor", unknown, ColorDepth::none},
      // The Windows console, whatever TERM names but dumb, once it took the escape codes; before
      // Windows 10 it shows them as text.
      {false, true, nullptr, nullptr, nullptr, console, ColorDepth::direct},
      {false, true, nullptr, "xterm-256color", nullptr, console, ColorDepth::direct},
      {false, true, nullptr, "dumb", nullptr, console, ColorDepth::none},
      // NO_COLOR set but empty counts as unset.
      {false, true, "", "xterm-256color", nullptr, 256, ColorDepth::xterm256},
      {false, true, "1", "xterm-256color", "truecolor", 256, ColorDepth::none},
      {false, true, "1", nullptr, nullptr, console, ColorDepth::none},
      {false, false, nullptr, "xterm-256color", "truecolor", 256, ColorDepth::none},
      {true, true, nullptr, "xterm-256color", "truecolor", 256, ColorDepth::none},
  };
  const auto shown = [](const char* value) { return value ? std::string("\"") + value + "\"" : "unset"; };
  for (const Case& c : cases)
    EXPECT_EQ(sim::colorDepth(c.json, c.terminal, {c.noColor, c.term, c.colorTerm, c.typeColors}), c.depth)
        << "json " << c.json << ", terminal " << c.terminal << ", NO_COLOR " << shown(c.noColor) << ", TERM "
        << shown(c.term) << ", COLORTERM " << shown(c.colorTerm) << ", terminfo's colours " << c.typeColors;
}

TEST_F(PlaySession, AGreetingStillPendingAtTheEndIsNotShown) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(sim::playSession(checked("start\n"), sim::OutputOptions{}, out, false), 0);
  // Once the session is over the host keeps what comes after, as unloading the plug-in makes it.
  simhost::advanceClock(7000);
  EXPECT_EQ(simhost::eventsOf(HostEvent::Kind::chat).size(), 2u);
  EXPECT_EQ(readBack(out), "");
  std::fclose(out);
}

#if defined(__linux__)
// A file whose one write numbered `failingWrite` fails, as a full disk does; it takes every other.
struct FlakyFile {
  int failingWrite = 0;
  int writes = 0;
  std::string written;
};

ssize_t writeFlakily(void* cookie, const char* data, size_t size) {
  FlakyFile& file = *static_cast<FlakyFile*>(cookie);
  if (++file.writes == file.failingWrite) {
    errno = ENOSPC;
    return 0;  // what a cookie's write returns on an error
  }
  file.written.append(data, size);
  return ssize_t(size);
}

TEST_F(PlaySession, WritesNothingMoreAfterAWriteFails) {
  // Unbuffered, so that each record is one write: start makes the hook's record, then the commands'.
  FlakyFile file;
  file.failingWrite = 2;
  std::FILE* out = fopencookie(&file, "w", cookie_io_functions_t{nullptr, writeFlakily, nullptr, nullptr});
  ASSERT_NE(out, nullptr);
  std::setvbuf(out, nullptr, _IONBF, 0);
  sim::OutputOptions jsonWithHostCalls;
  jsonWithHostCalls.json = true;
  jsonWithHostCalls.hostCalls = true;
  EXPECT_EQ(sim::playSession(checked("start\ntype gg\n"), jsonWithHostCalls, out, false), ENOSPC);
  std::fclose(out);
  EXPECT_EQ(file.written, "{\"at\":0,\"event\":\"hook\",\"kind\":2}\n");
}

TEST_F(PlaySession, StopsAtTheFirstFlushThatFails) {
  for (const bool flushEachAction : {true, false}) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    const uint32_t before = simhost::clockNow();
    // A few bytes that the buffer holds until the flush: after each action, or at the end.
    EXPECT_EQ(sim::playSession(checked("type gg\nwait 5000\n"), sim::OutputOptions{}, full, flushEachAction),
              ENOSPC)
        << flushEachAction;
    std::fclose(full);
    EXPECT_EQ(simhost::clockNow(), before + (flushEachAction ? 0u : 5000u));
  }
}

// As live play drives it, with writes of its own between the actions.
TEST_F(PlaySession, OnceAWriteHasFailedNoActionIsPlayedAndTheFirstErrorIsKept) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  const sim::OutputOptions plain;
  sim::RecordStream records(plain, full);
  Action typed(Action::Kind::type);
  typed.text = "gg";
  EXPECT_FALSE(records.play(typed, true)) << "the flush after it failed";
  Action wait(Action::Kind::wait);
  wait.milliseconds = 5000;
  errno = EPIPE;
  records.noteFailure();
  EXPECT_FALSE(records.play(wait, true));
  EXPECT_EQ(simhost::clockNow(), 0u) << "played after a failed write";
  EXPECT_EQ(records.finish(), ENOSPC);
  std::fclose(full);
}
#endif

}  // namespace

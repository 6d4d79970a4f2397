// The commands that print the local player's own counts, with the counters set directly, so that a
// count of any size can be asked for; and the reader of the texts' UTF-8.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "corvane.h"
#include "cp1251.h"
#include "load_state.h"
#include "simhost.h"

namespace {

class OwnCounts : public ::testing::Test {
 protected:
  void TearDown() override { restoreLoadState(); }
};

TEST_F(OwnCounts, PrintEveryDigitUpToTheLargestCount) {
  struct Command {
    ChatCommandHandler handler;
    int32_t& counter;
    std::string text;
  };
  const Command commands[] = {{cmdMyKills, localKills, cp1251::fromUtf8("Сделано киллов - ").c_str()},
                              {cmdMyDeaths, localDeaths, cp1251::fromUtf8("Смертей - ").c_str()}};
  for (int32_t count : {100, 1000000, std::numeric_limits<int32_t>::max()}) {
    for (const Command& command : commands) {
      SCOPED_TRACE(command.text + std::to_string(count));
      restoreLoadState();
      command.counter = count;

      command.handler("");

      const std::vector<simhost::HostEvent> lines = simhost::eventsOf(simhost::HostEvent::Kind::chat);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].text, command.text + std::to_string(count));
      EXPECT_EQ(lines[0].color, noticeColor);
    }
  }
}

// The reader stops at the bound it is given, not at a NUL: the session player's terminal hands it
// buffers that may end inside a letter.
TEST(Windows1251, ASequenceCutByTheBoundIsMalformed) {
  const char bytes[] = "\xD0\x9F\xE2\x80\xA6";  // "П…"
  struct Case {
    std::size_t size, at, length;
    char32_t codePoint;
  };
  const Case cases[] = {{5, 0, 2, 0x041F}, {1, 0, 0, 0}, {5, 2, 3, 0x2026}, {4, 2, 0, 0}, {3, 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", at " + std::to_string(c.at));
    char32_t codePoint = 0;
    EXPECT_EQ(cp1251::decodeUtf8(bytes, c.size, c.at, codePoint), c.length);
    if (c.length != 0) {
      EXPECT_EQ(codePoint, c.codePoint);
    }
  }
}

}  // namespace

// The commands that print the local player's own counts, with the counters set directly, so that a
// count of any size can be asked for.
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

}  // namespace

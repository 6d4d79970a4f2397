// The simulated host as a program meets it that loads the plug-in before it calls anything else of
// the host: in the state reset() gives, so a session played without a reset plays as one with it.
// A program of its own with one test, so that no test before it has reset the host.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host.h"
#include "simhost.h"

namespace {

using simhost::HostEvent;

// Every object the host hands the plug-in is there: the plug-in calls through each at once, and a
// member function that touches nothing of its object would run even on a null one.
void everyObjectIsThere(SAMPFUNCS& host, const char* when) {
  const std::pair<const char*, const void*> objects[] = {
      {"getSAMP", host.getSAMP()},
      {"getRakNet", host.getRakNet()},
      {"getRender", host.getRender()},
      {"getSAMP()->getChat", host.getSAMP() ? host.getSAMP()->getChat() : nullptr},
      {"getSAMP()->getDialog", host.getSAMP() ? host.getSAMP()->getDialog() : nullptr},
      {"getSAMP()->getPlayers", host.getSAMP() ? host.getSAMP()->getPlayers() : nullptr},
  };
  for (const auto& [name, object] : objects) EXPECT_NE(object, nullptr) << name << " " << when;
}

TEST(HostAtLoad, IsTheStateAtStartAndThePluginWaitsForSamp) {
  SAMPFUNCS host;
  everyObjectIsThere(host, "at start");
  // No game, client not initialised, nobody holds any ID, local ID 0, clock at 0, nothing registered
  // or recorded.
  EXPECT_EQ(GAME, nullptr);
  EXPECT_FALSE(host.getSAMP()->IsInitialized());
  stPlayerPool& pool = *host.getSAMP()->getPlayers();
  EXPECT_EQ(pool.localPlayerId, 0);
  for (const int id : {0, 1, 1003, 0xFFFF}) {
    EXPECT_EQ(pool.GetPlayerName(id), nullptr) << id;
    EXPECT_EQ(pool.GetPlayerColor(id), 0u) << id;
  }
  EXPECT_EQ(simhost::clockNow(), 0u);
  EXPECT_TRUE(simhost::events().empty());
  EXPECT_FALSE(simhost::pluginAttached());

  std::string error;
  ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  ASSERT_TRUE(simhost::pluginAttached());
  // The game is played, but SA-MP is not up yet: the plug-in registers nothing.
  simhost::setGame(9);
  simhost::runFrames(3);
  EXPECT_TRUE(simhost::eventsOf(HostEvent::Kind::command).empty()) << "registered before SA-MP was up";
  EXPECT_TRUE(simhost::eventsOf(HostEvent::Kind::hook).empty()) << "hooked before SA-MP was up";
  // Once it is, the plug-in starts: what it waited for was SA-MP.
  simhost::setClientInitialized(true);
  simhost::runFrames(1);
  EXPECT_FALSE(simhost::eventsOf(HostEvent::Kind::command).empty());
  everyObjectIsThere(host, "once the plug-in has started");
  simhost::unloadPlugin();
}

}  // namespace

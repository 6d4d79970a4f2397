// The plug-in as the game meets it: the module is loaded afresh for every test, the way the loader
// loads it, and is reached only through the simulated host.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "channel.h"
#include "cp1251.h"
#include "protocol.h"
#include "simhost.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using simhost::HostEvent;
using Kind = HostEvent::Kind;

constexpr uint32_t noticeColor = 0xFFFF66FF;
constexpr uint32_t white = 0xFFFFFFFF;

// The client's bytes, spelled out so that the compile-time conversion is checked too.
const std::string countingOff =
    "\xCF\xEE\xE4\xF1\xF7\xB8\xF2 \xE2\xFB\xEA\xEB\xFE\xF7\xE5\xED";  // Подсчёт выключен
const std::string countingOn =
    "\xCF\xEE\xE4\xF1\xF7\xB8\xF2 \xE2\xEA\xEB\xFE\xF7\xB8\xED";  // Подсчёт включён
const std::string killsSoFar =
    "\xD1\xE4\xE5\xEB\xE0\xED\xEE \xEA\xE8\xEB\xEB\xEE\xE2 - ";     // Сделано киллов -
const std::string deathsSoFar = "\xD1\xEC\xE5\xF0\xF2\xE5\xE9 - ";  // Смертей -
const std::string greeting1 = "{FFFFFF}Corvane by{FF66FF} Irdelo {FFFFFF}loaded.";
const std::string greeting2 = "{FFFFFF}Youtube - {FF66FF}" CORVANE_CHANNEL_URL;

// Killer 258, victim 513, reason 47.
const std::vector<uint8_t> examplePayload(deathMessageExample.begin(), deathMessageExample.end());

// What the player types for a command: a slash and its name, in the case the plug-in registers it.
std::string typed(ChatCommandId command) { return std::string("/") + chatCommandNames[command]; }

std::string inCase(std::string line, bool upper) {
  for (char& c : line)
    c = char(upper ? std::toupper(static_cast<unsigned char>(c))
                   : std::tolower(static_cast<unsigned char>(c)));
  return line;
}

// The server reports that `killer` killed `victim`.
bool deliverDeath(uint16_t killer, uint16_t victim) {
  const DeathMessagePayload payload = writeDeathMessage(killer, victim, 0);
  return simhost::deliverRpc(deathMessageRpc, {payload.begin(), payload.end()}, deathMessageBits);
}

class LoadedPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    // A started module pins itself for the life of the process; CTest runs each test in its own.
    ASSERT_EQ(GetModuleHandleA("Corvane.sf"), nullptr)
        << "an earlier test in this process started the plug-in, which stays loaded: run one test a process";
#endif
    simhost::reset();
    std::string error;
    ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  }

  void TearDown() override { simhost::unloadPlugin(); }

  static void startUp() {
    simhost::setGame(9);
    simhost::setClientInitialized(true);
    simhost::runFrames(1);
  }

  // The chat lines recorded since the last call.
  std::vector<HostEvent> newChat() {
    std::vector<HostEvent> lines;
    const std::vector<HostEvent> all = simhost::events();
    for (; seen < all.size(); ++seen)
      if (all[seen].kind == Kind::chat) lines.push_back(all[seen]);
    return lines;
  }

  std::string typeForOneNotice(const std::string& line) {
    newChat();
    simhost::typeLine(line);
    const std::vector<HostEvent> lines = newChat();
    EXPECT_EQ(lines.size(), 1u) << line;
    if (lines.size() != 1) return {};
    EXPECT_EQ(lines[0].color, noticeColor) << line;
    return lines[0].text;
  }

  std::size_t seen = 0;
};

TEST_F(LoadedPlugin, AttachingHandsTheHostTheFrameCallbackAndNothingElse) {
  EXPECT_TRUE(simhost::pluginAttached());
  EXPECT_TRUE(simhost::events().empty());
}

TEST_F(LoadedPlugin, StartUpWaitsForAPlayedGameAndAReadyClient) {
  struct Case {
    const char* what;
    std::optional<int> game;
    bool clientReady;
  };
  const Case notYet[] = {{"no game", std::nullopt, true},
                         {"a game in another state", 8, true},
                         {"a game in a state past being played", 10, true},
                         {"a game played, client not initialised", 9, false},
                         {"nothing at all", std::nullopt, false}};
  for (const Case& c : notYet) {
    simhost::setGame(c.game);
    simhost::setClientInitialized(c.clientReady);
    simhost::runFrames(3);
    simhost::advanceClock(8000);
    EXPECT_TRUE(simhost::events().empty()) << c.what;
  }
  // Each call checks again, so the first call that finds everything ready starts up.
  startUp();
  EXPECT_EQ(simhost::eventsOf(Kind::hook).size(), 1u);
}

TEST_F(LoadedPlugin, StartUpHooksThenRegistersTheSixCommandsInOrderOnce) {
  startUp();
  simhost::runFrames(5);
  std::vector<std::string> registered;
  const std::vector<HostEvent> all = simhost::events();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].kind, Kind::hook);
  EXPECT_EQ(all[0].hookKind, 2);
  for (std::size_t i = 1; i < all.size(); ++i) {
    EXPECT_EQ(all[i].kind, Kind::command);
    registered.push_back(all[i].text);
  }
  EXPECT_EQ(registered, std::vector<std::string>(std::begin(chatCommandNames), std::end(chatCommandNames)));
}

// On Windows too: the loader points the module's Sleep and thread start at the host's clock before
// the first frame, so the greeting thread started there sleeps on it.
TEST_F(LoadedPlugin, GreetsSevenSecondsAfterStartUpNotAfterLoad) {
  simhost::advanceClock(5000);
  startUp();
  simhost::advanceClock(6999);
  EXPECT_TRUE(newChat().empty());
  simhost::advanceClock(1);
  const std::vector<HostEvent> lines = newChat();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, greeting1);
  EXPECT_EQ(lines[1].text, greeting2);
  for (const HostEvent& line : lines) {
    EXPECT_EQ(line.color, white);
    EXPECT_EQ(line.at, 12000u);
  }
  simhost::advanceClock(60000);
  EXPECT_TRUE(newChat().empty()) << "the greeting comes once";
}

TEST_F(LoadedPlugin, TkSwitchesCountingOffAndOn) {
  startUp();
  simhost::setPlayer(1, "Alice", 0xFFAA0000);
  simhost::setLocalPlayer(1);
  EXPECT_EQ(typeForOneNotice(typed(commandTk)), countingOff);
  deliverDeath(1, 2);
  EXPECT_EQ(typeForOneNotice(typed(commandMykills)), killsSoFar + "0") << "nothing is counted while off";
  EXPECT_EQ(typeForOneNotice(typed(commandTk)), countingOn);
  deliverDeath(1, 2);
  EXPECT_EQ(typeForOneNotice(typed(commandMykills)), killsSoFar + "1");
}

TEST_F(LoadedPlugin, ABoardRequestSwitchesCountingBackOnSilently) {
  startUp();
  EXPECT_EQ(typeForOneNotice(typed(commandTk)), countingOff);
  simhost::typeLine(typed(commandTopkillers));
  EXPECT_TRUE(newChat().empty());
  EXPECT_EQ(typeForOneNotice(typed(commandTk)), countingOff);
}

TEST_F(LoadedPlugin, CommandsAnswerTheSameWhateverFollowsTheirName) {
  startUp();
  simhost::setLocalPlayer(3);
  for (int i = 0; i < 12; ++i) deliverDeath(3, 4);
  deliverDeath(4, 3);
  struct Case {
    std::string line;
    std::string answer;
  };
  const Case cases[] = {{typed(commandMykills), killsSoFar + "12"},
                        {typed(commandMykills) + " 5 and more", killsSoFar + "12"},
                        {inCase(typed(commandMykills), false), killsSoFar + "12"},
                        {typed(commandMydeaths), deathsSoFar + "1"},
                        {inCase(typed(commandMydeaths), true) + " %s %n", deathsSoFar + "1"},
                        {typed(commandTk) + " anything", countingOff},
                        {typed(commandTk), countingOn}};
  for (const Case& c : cases) EXPECT_EQ(typeForOneNotice(c.line), c.answer) << c.line;
}

TEST_F(LoadedPlugin, OwnCountsStartAtZeroAndSurviveClearrr) {
  startUp();
  EXPECT_EQ(typeForOneNotice(typed(commandMykills)), killsSoFar + "0");
  EXPECT_EQ(typeForOneNotice(typed(commandMydeaths)), deathsSoFar + "0");
  simhost::setLocalPlayer(7);
  deliverDeath(7, 7);
  simhost::typeLine(typed(commandClearrr));
  EXPECT_TRUE(newChat().empty()) << "Clearrr prints nothing";
  EXPECT_EQ(typeForOneNotice(typed(commandMykills)), killsSoFar + "1");
  EXPECT_EQ(typeForOneNotice(typed(commandMydeaths)), deathsSoFar + "1");
}

TEST_F(LoadedPlugin, TheHookLetsEveryRpcThrough) {
  startUp();
  simhost::setPlayer(258, "Alice", 0xFF00FF00);
  EXPECT_TRUE(simhost::deliverRpc(deathMessageRpc, examplePayload, deathMessageBits));
  EXPECT_TRUE(simhost::deliverRpc(deathMessageRpc, {0x02}, 8)) << "short";
  EXPECT_TRUE(deliverDeath(1000, 1)) << "out of range";
  EXPECT_TRUE(simhost::deliverRpc(25, {0xFF}, 8)) << "another RPC";
  simhost::typeLine(typed(commandTk));
  EXPECT_TRUE(deliverDeath(1, 2)) << "counting off";
}

TEST_F(LoadedPlugin, ADeathMessageReachesTheBoardsByItsPayloadBytes) {
  startUp();
  simhost::setPlayer(258, "Alice", 0xFF00FF00);
  simhost::setPlayer(513, "Bob", 0xFF0000FF);
  simhost::deliverRpc(deathMessageRpc, examplePayload, deathMessageBits);
  simhost::typeLine(typed(commandTopkillers));
  simhost::typeLine(typed(commandTopdeaths));
  const std::vector<HostEvent> dialogs = simhost::eventsOf(Kind::dialog);
  ASSERT_EQ(dialogs.size(), 2u);
  const std::string kills = cp1251::fromUtf8("{00ff00}Alice {FFFFFF}Убил 1 человек    \n").c_str();
  const std::string deaths = cp1251::fromUtf8("{0000ff}Bob {FFFFFF}умер 1 раз    \n").c_str();
  EXPECT_EQ(dialogs[0].text.substr(0, kills.size()), kills);
  EXPECT_EQ(dialogs[1].text.substr(0, deaths.size()), deaths);
  for (const HostEvent& dialog : dialogs) {
    EXPECT_EQ(dialog.dialogId, 729);
    EXPECT_EQ(dialog.dialogStyle, 2);
  }
}

#if defined(_WIN32)
// The game's loader keeps the hook and the handlers, and may let go of the module while the greeting
// thread sleeps in it: once started, the module stays loaded whatever the host does.
TEST_F(LoadedPlugin, AStartedModuleStaysLoadedAfterTheHostLetsGo) {
  simhost::unloadPlugin();
  EXPECT_EQ(GetModuleHandleA("Corvane.sf"), nullptr) << "not started yet: the host's unload unloads it";
  std::string error;
  ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  startUp();
  simhost::unloadPlugin();
  EXPECT_NE(GetModuleHandleA("Corvane.sf"), nullptr);
}
#endif

// Off Windows only: there a started module stays loaded for the life of the process, by design.
#if !defined(_WIN32)
TEST_F(LoadedPlugin, EveryLoadStartsFromTheStateAtLoad) {
  startUp();
  simhost::setLocalPlayer(1);
  deliverDeath(1, 2);
  EXPECT_EQ(typeForOneNotice(typed(commandTk)), countingOff);
  simhost::unloadPlugin();
  std::string error;
  ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  seen = 0;
  startUp();
  EXPECT_EQ(simhost::eventsOf(Kind::command).size(), 6u) << "start-up runs again";
  simhost::setLocalPlayer(1);
  EXPECT_EQ(typeForOneNotice(typed(commandTk)), countingOff);
  EXPECT_EQ(typeForOneNotice(typed(commandMykills)), killsSoFar + "0");
}

// The module's DllMain is reached by name, to call it as the system would.
TEST_F(LoadedPlugin, DllMainAttachesOnlyForProcessAttach) {
  // The loader called DllMain on load; forget that and call it as the system would for other reasons.
  void* module = dlopen(simhost::defaultPluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  auto dllMain = reinterpret_cast<int (*)(void*, uint32_t, void*)>(dlsym(module, "DllMain"));
  ASSERT_NE(dllMain, nullptr);
  simhost::reset();
  for (uint32_t reason : {0u, 2u, 3u}) {
    EXPECT_EQ(dllMain(module, reason, nullptr), 1) << reason;
    EXPECT_FALSE(simhost::pluginAttached()) << reason;
  }
  EXPECT_EQ(dllMain(module, 1, nullptr), 1);
  EXPECT_TRUE(simhost::pluginAttached());
  dlclose(module);
}
#endif

}  // namespace

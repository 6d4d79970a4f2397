// The simulated host within one process, as a module meets it: what reset and unloading clear, a
// module it cannot attach, and the order in which the clock wakes the threads sleeping on it. Here the
// test stands in for the module and calls the host classes itself.
#include "simhost.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "ends_in_time.h"
#include "host.h"
#include "system_call_stand_in.h"
#include "system_calls.h"

namespace {

using simhost::HostEvent;

int framesRun = 0, hookCalls = 0, commandCalls = 0;

void countFrame() { ++framesRun; }
bool holdBack(stRakNetHookParams*) {
  ++hookCalls;
  return false;
}
void countCommand(std::string) { ++commandCalls; }

// What the host recorded of the chat, the lines sent to the server and the RPCs, as "TEXT@MS" and
// "rpc ID passed@MS"; the registrations are left out.
std::string recorded() {
  std::string out;
  for (const HostEvent& event : simhost::events()) {
    if (event.kind == HostEvent::Kind::command || event.kind == HostEvent::Kind::hook) continue;
    if (!out.empty()) out += ' ';
    if (event.kind == HostEvent::Kind::rpc)
      out += "rpc " + std::to_string(event.rpcId) + (event.passed ? " passed" : " held");
    else
      out += event.text;
    out += "@" + std::to_string(event.at);
  }
  return out;
}

class HostReset : public testing::Test {
 protected:
  void SetUp() override {
    simhost::reset();
    framesRun = hookCalls = commandCalls = 0;
  }
  void TearDown() override { simhost::reset(); }
  SAMPFUNCS host;
};

TEST_F(HostReset, ForgetsTheModulesCallbacks) {
  ASSERT_TRUE(host.initPlugin(countFrame, nullptr));
  ASSERT_TRUE(host.getSAMP()->registerChatCommand("Count", countCommand));
  ASSERT_TRUE(host.getRakNet()->registerRakNetCallback(rakHookIncomingRpc, holdBack));
  simhost::runFrames(1);
  simhost::typeLine("/count");
  EXPECT_FALSE(simhost::deliverRpc(55, {}, 0));
  ASSERT_EQ(framesRun + commandCalls + hookCalls, 3);

  simhost::reset();
  EXPECT_FALSE(simhost::pluginAttached());
  simhost::runFrames(1);
  simhost::typeLine("/count");
  EXPECT_TRUE(simhost::deliverRpc(55, {}, 0));
  EXPECT_EQ(framesRun + commandCalls + hookCalls, 3) << "a callback of the module was called after reset";
  EXPECT_EQ(recorded(), "/count@0 rpc 55 passed@0");
  // The next module may register the same name afresh.
  EXPECT_TRUE(host.getSAMP()->registerChatCommand("Count", countCommand));
}

TEST_F(HostReset, EmptiesThePlayerPoolAndTakesTheGameAway) {
  simhost::setPlayer(5, "Bob", 0xFF112233);
  simhost::setLocalPlayer(5);
  simhost::setGame(9);
  simhost::setClientInitialized(true);
  stPlayerPool& pool = *host.getSAMP()->getPlayers();
  ASSERT_STREQ(pool.GetPlayerName(5), "Bob");

  simhost::reset();
  EXPECT_EQ(pool.GetPlayerName(5), nullptr);
  EXPECT_EQ(pool.GetPlayerColor(5), 0u);
  EXPECT_EQ(pool.localPlayerId, 0);
  EXPECT_EQ(GAME, nullptr);
  EXPECT_FALSE(host.getSAMP()->IsInitialized());
}

void collect(const HostEvent& event, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(event.text);
}

TEST_F(HostReset, PutsTheClockBackAndForgetsTheRecordsAndTheSink) {
  simhost::advanceClock(5000);
  simhost::typeLine("kept");
  std::vector<std::string> shown;
  simhost::setEventSink(collect, &shown);
  simhost::reset();
  EXPECT_EQ(simhost::clockNow(), 0u);
  simhost::typeLine("after");
  EXPECT_EQ(shown, std::vector<std::string>{"kept"});
  EXPECT_EQ(recorded(), "after@0");
}

// What the host hands a module's callbacks, as its declarations promise.
using HostCallbacks = HostReset;

std::string paramsSeen;
void keepParams(std::string params) { paramsSeen = "[" + params + "]"; }
std::string hooksCalled;
bool holdingBack(stRakNetHookParams*) {
  hooksCalled += "holds ";
  return false;
}
bool lettingThrough(stRakNetHookParams*) {
  hooksCalled += "lets ";
  return true;
}

TEST_F(HostCallbacks, ACommandGetsWhatFollowsTheFirstSpaceWhateverTheCaseOfItsName) {
  ASSERT_TRUE(host.getSAMP()->registerChatCommand("Keep", keepParams));
  EXPECT_FALSE(host.getSAMP()->registerChatCommand("kEEP", keepParams)) << "a name taken in another case";
  const std::pair<const char*, const char*> typed[] = {
      {"/keep", "[]"}, {"/KEEP 5", "[5]"}, {"/Keep  two  spaces ", "[ two  spaces ]"}, {"/Keep ", "[]"}};
  for (const auto& [line, params] : typed) {
    paramsSeen = "not called";
    simhost::typeLine(line);
    EXPECT_EQ(paramsSeen, params) << line;
  }
  // Anything else would go to the server.
  paramsSeen = "not called";
  for (const char* line : {"/Keeper 5", "/Kee", "Keep", " /Keep"}) simhost::typeLine(line);
  EXPECT_EQ(paramsSeen, "not called");
  EXPECT_EQ(recorded(), "/Keeper 5@0 /Kee@0 Keep@0  /Keep@0");
}

TEST_F(HostCallbacks, AnRpcPassesOnlyWhenEveryHookLetsItThrough) {
  hooksCalled.clear();
  ASSERT_TRUE(host.getRakNet()->registerRakNetCallback(rakHookIncomingRpc, holdingBack));
  ASSERT_TRUE(host.getRakNet()->registerRakNetCallback(rakHookIncomingRpc, lettingThrough));
  EXPECT_FALSE(simhost::deliverRpc(55, {}, 0));
  EXPECT_EQ(hooksCalled, "holds lets ") << "in the order they were registered";
  EXPECT_EQ(recorded(), "rpc 55 held@0");
}

struct Sleeper {
  const char* name;
  std::vector<DWORD> sleeps;
};

// Says its name at each wake-up.
void __cdecl sleepAndSay(void* opaque) {
  const Sleeper& sleeper = *static_cast<const Sleeper*>(opaque);
  for (const DWORD milliseconds : sleeper.sleeps) {
    Sleep(milliseconds);
    simhost::typeLine(sleeper.name);
  }
}

void start(const Sleeper& sleeper) {
  ASSERT_NE(_beginthread(sleepAndSay, 0, const_cast<Sleeper*>(&sleeper)), uintptr_t(-1));
}

TEST_F(HostReset, RunsOutTheSleepersBeforeTheClockGoesBack) {
  const Sleeper late{"late", {5000}};
  start(late);
  simhost::reset();
  simhost::advanceClock(10000);
  EXPECT_EQ(recorded(), "") << "a thread of the last session woke in this one";
}

// The clock and the loader start from the reset host too.
using HostClock = HostReset;
using HostLoader = HostReset;

TEST_F(HostClock, WakesSleepersInTheOrderOfTheirWakeTimes) {
  // Started in an order that is not the order they wake in.
  const Sleeper a{"a", {300}}, b{"b", {100, 300}}, c{"c", {200}};
  for (const Sleeper* sleeper : {&a, &b, &c}) start(*sleeper);
  // A thread due at the very end of a wait wakes within it.
  simhost::advanceClock(200);
  EXPECT_EQ(recorded(), "b@100 c@200");
  EXPECT_EQ(simhost::clockNow(), 200u);
  simhost::advanceClock(800);
  EXPECT_EQ(recorded(), "b@100 c@200 a@300 b@400");
  EXPECT_EQ(simhost::clockNow(), 1000u);
}

TEST_F(HostClock, EqualWakeTimesWakeInTheOrderTheThreadsWentToSleep) {
  // "first" is started first, but goes to sleep until 100 after "second" has.
  const Sleeper first{"first", {50, 50}}, second{"second", {100}};
  start(first);
  start(second);
  simhost::advanceClock(100);
  EXPECT_EQ(recorded(), "first@50 second@100 first@100");
}

TEST_F(HostClock, RunningOutTheSleepersWaitsForTheLast) {
  simhost::advanceClock(1000);
  const Sleeper a{"a", {300, 4000}}, b{"b", {100}};
  start(a);
  start(b);
  simhost::runOutSleepers();
  EXPECT_EQ(recorded(), "b@1100 a@1300 a@5300");
  EXPECT_EQ(simhost::clockNow(), 5300u);
}

void __cdecl markRan(void* ran) { *static_cast<bool*>(ran) = true; }

// _beginthread's contract: (uintptr_t)-1 when no thread could be started. The clock then has no
// thread to wait for: not in its advance, nor in running out the sleepers or the reset.
TEST_F(HostClock, AThreadTheSystemCannotStartIsNotWaitedFor) {
  bool ran = false;
  {
    StandIn refused(simhost::systemCalls().pthread_create, refuseThread);
    endsWithinTenSeconds("starting it", [&] { EXPECT_EQ(_beginthread(markRan, 0, &ran), uintptr_t(-1)); });
  }
  endsWithinTenSeconds("advancing the clock", [] { simhost::advanceClock(1000); });
  endsWithinTenSeconds("running out the sleepers", [] { simhost::runOutSleepers(); });
  endsWithinTenSeconds("the reset", [] { simhost::reset(); });
  EXPECT_FALSE(ran);
  // The next thread starts and sleeps as the first would have.
  const Sleeper next{"next", {100}};
  start(next);
  simhost::advanceClock(100);
  EXPECT_EQ(recorded(), "next@100");
}

void __cdecl recordSignalMask(void* mask) {
  pthread_sigmask(SIG_BLOCK, nullptr, static_cast<sigset_t*>(mask));
}

// A signal sent to the program must reach the session's thread, which may hold it back until it
// waits for it: a plug-in thread that took it would run the handler and leave that wait asleep.
TEST_F(HostClock, ThePluginsThreadsTakeNoSignalsAndTheStartersStay) {
  sigset_t starterBefore, seen, starterAfter;
  pthread_sigmask(SIG_BLOCK, nullptr, &starterBefore);
  sigemptyset(&seen);
  ASSERT_NE(_beginthread(recordSignalMask, 0, &seen), uintptr_t(-1));
  pthread_sigmask(SIG_BLOCK, nullptr, &starterAfter);
  for (const int signal : {SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGCONT}) {
    EXPECT_EQ(sigismember(&seen, signal), 1) << strsignal(signal);
    EXPECT_EQ(sigismember(&starterAfter, signal), sigismember(&starterBefore, signal)) << strsignal(signal);
  }
}

bool stillLoaded(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module != nullptr) dlclose(module);
  return module != nullptr;
}

TEST_F(HostLoader, RefusesAModuleWithoutAnEntryPointAndUnloadsIt) {
  const std::string path = NO_ENTRY_POINT_MODULE;
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin(path, error));
  EXPECT_EQ(error, "the module has no DllMain");
  EXPECT_FALSE(stillLoaded(path));
  EXPECT_FALSE(simhost::pluginAttached());
  // Nothing of it is left for unloading to touch, and the next module loads as the first would.
  simhost::typeLine("kept");
  simhost::unloadPlugin();
  EXPECT_EQ(recorded(), "kept@0") << "unloading after the refusal reset the host";
  ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  EXPECT_TRUE(simhost::pluginAttached());
  simhost::unloadPlugin();
}

// dlopen opens a FIFO and waits for a writer; a device or a folder holds no module. Each is refused,
// saying what it is, before the loader sees it.
TEST_F(HostLoader, RefusesWhatIsNotARegularFileBeforeOpeningIt) {
  const std::string fifo = simhost::folderOfThisProgram() + "not-a-module.fifo";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  const std::pair<std::string, const char*> refused[] = {
      {fifo, "a FIFO"}, {"/dev/null", "a character device"}, {simhost::folderOfThisProgram(), "a folder"}};
  for (const auto& refusal : refused) {
    const std::string& path = refusal.first;  // a name of its own: a lambda cannot take a binding
    std::string error;
    std::future<bool> loading =
        std::async(std::launch::async, [&] { return simhost::loadPlugin(path, error); });
    if (loading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
      ADD_FAILURE() << path << ": the loader opened it and waits";
      close(open(path.c_str(), O_WRONLY));  // a writer that comes and goes ends its wait
    }
    EXPECT_FALSE(loading.get()) << path;
    EXPECT_EQ(error, std::string("not a regular file (") + refusal.second + ")");
    EXPECT_FALSE(simhost::pluginAttached());
  }
  unlink(fifo.c_str());
}

// The loader's reason leaves the file to the caller, which names it as its messages name a file: the
// name dlopen starts its text with is not repeated, whether the file is missing or is no module.
TEST_F(HostLoader, TheReasonForARefusalDoesNotNameTheFile) {
  const std::string notAModule = simhost::folderOfThisProgram() + "not a module.so";
  {
    std::ofstream text(notAModule);
    text << "no module, only text\n";
  }
  for (const std::string& path : {std::string("no-such-module"), std::string(" "),
                                  std::string("no-such-folder/no-such-module"), notAModule}) {
    std::string error;
    EXPECT_FALSE(simhost::loadPlugin(path, error)) << path;
    EXPECT_FALSE(error.empty()) << path;
    EXPECT_EQ(error.find(path + ":"), std::string::npos) << path << " is named in: " << error;
  }
  unlink(notAModule.c_str());
}

// Links are followed: a link to the module is the module.
TEST_F(HostLoader, LoadsTheModuleThroughALink) {
  const std::string link = simhost::folderOfThisProgram() + "link-to-the-module.so";
  unlink(link.c_str());
  ASSERT_EQ(symlink(simhost::defaultPluginPath().c_str(), link.c_str()), 0) << link;
  std::string error;
  EXPECT_TRUE(simhost::loadPlugin(link, error)) << error;
  EXPECT_TRUE(simhost::pluginAttached());
  simhost::unloadPlugin();
  unlink(link.c_str());
}

TEST_F(HostLoader, AttachesOnLoadingAndDetachesBeforeUnloading) {
  const std::string path = SAYS_ATTACH_MODULE;
  std::string error;
  ASSERT_TRUE(simhost::loadPlugin(path, error)) << error;
  EXPECT_EQ(recorded(), "attached@0");
  std::vector<std::string> shown;
  simhost::setEventSink(collect, &shown);  // unloading forgets what the host kept
  simhost::unloadPlugin();
  EXPECT_EQ(shown, (std::vector<std::string>{"attached", "detached"}));
  EXPECT_FALSE(stillLoaded(path));
}

TEST_F(HostLoader, UnloadingLeavesNothingOfTheModuleInTheHost) {
  std::string error;
  ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  // Started up: the hook, the commands and the greeting thread, asleep in the module's code.
  simhost::setGame(9);
  simhost::setClientInitialized(true);
  simhost::runFrames(1);
  simhost::setPlayer(1, "Bob", 0xFFFFFFFF);
  simhost::advanceClock(100);
  simhost::unloadPlugin();
  EXPECT_FALSE(stillLoaded(simhost::defaultPluginPath()));
  EXPECT_FALSE(simhost::pluginAttached());
  EXPECT_EQ(simhost::clockNow(), 0u);
  EXPECT_EQ(recorded(), "");
  EXPECT_EQ(host.getSAMP()->getPlayers()->GetPlayerName(1), nullptr);
  // A command typed now goes to the server, and an RPC meets no hook.
  simhost::typeLine("/Mykills");
  EXPECT_TRUE(simhost::deliverRpc(55, {1, 0, 2, 0, 0}, 40));
  EXPECT_EQ(recorded(), "/Mykills@0 rpc 55 passed@0");
}

}  // namespace

// The simulated host's loader on Windows: a module whose clock imports it cannot point at the host's
// own is refused, never left to run on the real clock, and nothing of it stays for the next module.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "simhost.h"

namespace {

TEST(WindowsLoader, RefusesAModuleWhoseThreadStartItCannotPoint) {
  simhost::reset();
  const std::string path = simhost::folderOfThisProgram() + "lacks-beginthread.dll";
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin(path, error));
  EXPECT_EQ(error, path + ": no import of _beginthread from msvcrt.dll to point at the host's clock");
  EXPECT_EQ(GetModuleHandleA("lacks-beginthread.dll"), nullptr) << "the refused module stays loaded";
  EXPECT_FALSE(simhost::pluginAttached());

  // Nothing of it is left for unloading to touch, and the next module loads as the first would.
  simhost::typeLine("kept");
  simhost::unloadPlugin();
  EXPECT_EQ(simhost::events().size(), 1u) << "unloading after the refusal reset the host";
  ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  EXPECT_TRUE(simhost::pluginAttached());
  simhost::unloadPlugin();
  EXPECT_FALSE(simhost::pluginAttached());
}

}  // namespace

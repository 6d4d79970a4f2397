// The simulated host's loader on Windows: a module whose clock imports it cannot point at the host's
// own is refused, never left to run on the real clock.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "simhost.h"

namespace {

std::string besideThisProgram(const std::string& file) {
  char self[MAX_PATH];
  const std::string path(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  return path.substr(0, path.find_last_of("\\/") + 1) + file;
}

TEST(WindowsLoader, RefusesAModuleWhoseThreadStartItCannotPoint) {
  simhost::reset();
  const std::string path = besideThisProgram("lacks-beginthread.dll");
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin(path, error));
  EXPECT_EQ(error, path + ": no import of _beginthread from msvcrt.dll to point at the host's clock");
  EXPECT_EQ(GetModuleHandleA("lacks-beginthread.dll"), nullptr) << "the refused module stays loaded";
}

}  // namespace

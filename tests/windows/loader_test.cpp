// The simulated host's loader on Windows: a module whose clock imports it cannot point at the host's
// own is refused, never left to run on the real clock, and nothing of it stays for the next module;
// a name the system keeps for a device is refused as a device.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "simhost.h"
#include "system_names.h"

namespace {

TEST(WindowsLoader, RefusesAModuleWhoseThreadStartItCannotPoint) {
  simhost::reset();
  const std::string path = simhost::folderOfThisProgram() + "lacks-beginthread.dll";
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin(path, error));
  EXPECT_EQ(error, "no import of _beginthread from msvcrt.dll to point at the host's clock");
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

// The system's words for a file that is no module name it as %1: the loader calls it the module, and
// leaves the file's name to the caller, which names it as its messages name one.
TEST(WindowsLoader, TheReasonForAFileThatIsNoModuleDoesNotNameIt) {
  simhost::reset();
  const std::string path = simhost::folderOfThisProgram() + "not a module.sf";
  {
    std::ofstream text(path);
    text << "no module, only text\n";
  }
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin(path, error));
  DeleteFileW(simhost::utf16(path).c_str());
  EXPECT_EQ(error.find("not a module"), std::string::npos) << error;
  EXPECT_EQ(error.find("%1"), std::string::npos) << error;
  EXPECT_NE(error.find("the module"), std::string::npos) << error;
  EXPECT_FALSE(simhost::pluginAttached());
}

// The names Windows keeps for its devices, in any folder: in any letter case, with an extension, a
// colon, trailing dots or blanks, and in the devices' own folder. The loader would open some of them
// and call others a missing module; each is refused in the same words, before it.
struct Device {
  const char* row;
  std::string path;
};

const Device reservedDevices[] = {
    {"CON", "CON"},
    {"con", "con"},
    {"PRN", "PRN"},
    {"AUX", "AUX"},
    {"NUL", "NUL"},
    {"COM1", "COM1"},
    {"COM9", "COM9"},
    {"LPT1", "LPT1"},
    {"LPT9", "LPT9"},
    {"CON_with_an_extension", "CON.txt"},
    {"nul_with_a_trailing_blank", "nul "},
    {"NUL_with_trailing_dots", "NUL.."},
    {"aux_with_a_blank_and_an_extension", "aux .sf"},
    {"CON_with_a_colon", "CON:"},
    {"com1_in_a_folder_not_there", "C:\\no-such-folder\\com1.sf"},
    {"LPT1_beside_the_program", simhost::folderOfThisProgram() + "LPT1"},
    {"CON_in_the_devices_folder", "\\\\.\\CON"},
    {"con_in_the_devices_folder_by_slashes", "//./con"},
};

class ReservedDevice : public testing::TestWithParam<Device> {};

TEST_P(ReservedDevice, IsRefusedAsACharacterDevice) {
  simhost::reset();
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin(GetParam().path, error));
  EXPECT_EQ(error, "not a regular file (a character device)");
  EXPECT_FALSE(simhost::pluginAttached());
}

INSTANTIATE_TEST_SUITE_P(Names, ReservedDevice, testing::ValuesIn(reservedDevices),
                         [](const testing::TestParamInfo<Device>& info) {
                           return std::string(info.param.row);
                         });

// Names that only look like a device's are files, missing here: the loader says so as of any other.
TEST(WindowsLoader, NamesNearADevicesAreFilesLikeAnyOther) {
  simhost::reset();
  std::string missing;
  ASSERT_FALSE(simhost::loadPlugin("no-such-module", missing));
  ASSERT_NE(missing, "");
  for (const char* path : {"COM10", "LPT", "CONX", "NULL", "x.CON", "CON-sole.sf"}) {
    std::string error;
    EXPECT_FALSE(simhost::loadPlugin(path, error)) << path;
    EXPECT_EQ(error, missing) << path;
  }
}

}  // namespace

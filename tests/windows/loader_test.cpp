// The simulated host's loader on Windows: a module whose clock imports it cannot point at the host's
// own is refused, never left to run on the real clock, and nothing of it stays for the next module;
// the system's words for a refusal, or the number where it has none; a thread the host cannot start;
// a name the system keeps for a device is refused as a device, as the system at hand keeps them.
// What only a refusing system, or another version of Windows, would answer is given through the
// host's table of system calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include "ends_in_time.h"
#include "simhost.h"
#include "system_call_stand_in.h"
#include "system_calls.h"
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

// VirtualProtect refusing to make the import address table writable, from its `refuseFrom`-th request
// on, with `refusal` as the error.
int writableRequests = 0, refuseFrom = 1;
DWORD refusal = ERROR_ACCESS_DENIED;
BOOL WINAPI refuseToMakeWritable(LPVOID address, SIZE_T size, DWORD protection, PDWORD before) {
  if (protection == PAGE_READWRITE && ++writableRequests >= refuseFrom) {
    SetLastError(refusal);
    return FALSE;
  }
  return VirtualProtect(address, size, protection, before);
}

bool pluginStillLoaded() { return GetModuleHandleA("Corvane.sf") != nullptr; }

// Once the system lets the host point the imports again, the plug-in loads and attaches as it would
// have first: nothing of the refused load is in the way.
void loadsAfterwards() {
  std::string error;
  ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  EXPECT_TRUE(simhost::pluginAttached());
  simhost::unloadPlugin();
  EXPECT_FALSE(pluginStillLoaded());
}

// The imports are pointed in the order Sleep, _beginthread, _endthread; each refusal names the one
// it stopped at, whether or not others were pointed before it.
struct ImportRefused {
  const char* row;
  int refuseFrom;
  const char* import;
};

const ImportRefused importsRefused[] = {
    {"Sleep_the_first", 1, "Sleep from KERNEL32.dll"},
    {"_beginthread_after_Sleep", 2, "_beginthread from msvcrt.dll"},
    {"_endthread_the_last", 3, "_endthread from msvcrt.dll"},
};

class ImportNotWritable : public testing::TestWithParam<ImportRefused> {};

TEST_P(ImportNotWritable, RefusesTheModuleAndLeavesNothingLoaded) {
  simhost::reset();
  // A plug-in that has started pins itself for the life of the process; CTest runs each test alone.
  if (pluginStillLoaded()) GTEST_SKIP() << "the plug-in was started before, in this process";
  std::string error;
  {
    writableRequests = 0;
    refuseFrom = GetParam().refuseFrom;
    refusal = ERROR_ACCESS_DENIED;
    StandIn refused(simhost::systemCalls().VirtualProtect, refuseToMakeWritable);
    EXPECT_FALSE(simhost::loadPlugin(simhost::defaultPluginPath(), error));
  }
  const std::string lead =
      std::string("cannot point its import of ") + GetParam().import + " at the host's clock: ";
  EXPECT_EQ(error.substr(0, lead.size()), lead) << error;
  // Then the system's words for the refusal, which has words.
  EXPECT_GT(error.size(), lead.size()) << error;
  EXPECT_EQ(error.find("Windows error"), std::string::npos) << error;
  EXPECT_FALSE(pluginStillLoaded()) << "the refused module stays loaded";
  EXPECT_FALSE(simhost::pluginAttached()) << "the callback its DllMain handed over is kept";
  loadsAfterwards();
}

INSTANTIATE_TEST_SUITE_P(Imports, ImportNotWritable, testing::ValuesIn(importsRefused),
                         [](const testing::TestParamInfo<ImportRefused>& info) {
                           return std::string(info.param.row);
                         });

// FormatMessageW with no text for an error, as for a code no message table holds.
DWORD WINAPI noTextForTheError(DWORD, LPCVOID, DWORD, DWORD, LPWSTR, DWORD, va_list*) {
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}

TEST(WindowsLoader, AnErrorTheSystemHasNoWordsForIsSaidByItsNumber) {
  simhost::reset();
  StandIn noText(simhost::systemCalls().FormatMessageW, noTextForTheError);
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin("no-such-module", error));
  EXPECT_EQ(error, "Windows error 126");  // ERROR_MOD_NOT_FOUND, from the system's loader
  writableRequests = 0;
  refuseFrom = 1;
  refusal = 0x20001234;  // of the range kept for programs' own codes: no system has words for it
  {
    StandIn refused(simhost::systemCalls().VirtualProtect, refuseToMakeWritable);
    EXPECT_FALSE(simhost::loadPlugin(simhost::defaultPluginPath(), error));
  }
  EXPECT_EQ(
      error,
      "cannot point its import of Sleep from KERNEL32.dll at the host's clock: Windows error 536875572");
}

// FormatMessageW's own, counting each buffer it allocates for the host; LocalFree's, counting each
// that comes back.
std::vector<HLOCAL> handedOut, givenBack;
DWORD WINAPI countedMessage(DWORD flags, LPCVOID source, DWORD code, DWORD language, LPWSTR buffer,
                            DWORD size, va_list* arguments) {
  const DWORD length = FormatMessageW(flags, source, code, language, buffer, size, arguments);
  if (length > 0 && (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0)
    handedOut.push_back(*reinterpret_cast<HLOCAL*>(buffer));
  return length;
}
HLOCAL WINAPI countedFree(HLOCAL memory) {
  givenBack.push_back(memory);
  return LocalFree(memory);
}

TEST(WindowsLoader, GivesBackEveryBufferTheSystemsWordsCameIn) {
  simhost::reset();
  const std::string notAModule = simhost::folderOfThisProgram() + "not a module either.sf";
  {
    std::ofstream text(notAModule);
    text << "no module, only text\n";
  }
  handedOut.clear();
  givenBack.clear();
  {
    StandIn counted(simhost::systemCalls().FormatMessageW, countedMessage);
    StandIn freed(simhost::systemCalls().LocalFree, countedFree);
    std::string error;
    // Missing, no module, and its imports not writable: each refusal in the system's words.
    EXPECT_FALSE(simhost::loadPlugin("no-such-module", error));
    EXPECT_FALSE(simhost::loadPlugin(notAModule, error));
    writableRequests = 0;
    refuseFrom = 1;
    refusal = ERROR_ACCESS_DENIED;
    StandIn refused(simhost::systemCalls().VirtualProtect, refuseToMakeWritable);
    EXPECT_FALSE(simhost::loadPlugin(simhost::defaultPluginPath(), error));
  }
  DeleteFileW(simhost::utf16(notAModule).c_str());
  EXPECT_GE(handedOut.size(), 3u) << "a refusal was not said in the system's words";
  EXPECT_EQ(givenBack, handedOut);
}

// pthread_create refusing, as a system out of threads does: the host's _beginthread, which the
// plug-in's import points at, returns -1, and the host waits for no thread.
TEST(WindowsLoader, APluginWhoseThreadTheHostCannotStartIsNotWaitedFor) {
  simhost::reset();
  std::string error;
  ASSERT_TRUE(simhost::loadPlugin(simhost::defaultPluginPath(), error)) << error;
  simhost::setGame(9);
  simhost::setClientInitialized(true);
  {
    StandIn refused(simhost::systemCalls().pthread_create, refuseThread);
    // The start-up, which starts the greeting's thread.
    endsWithinTenSeconds("the start-up", [] { simhost::runFrames(1); });
  }
  EXPECT_FALSE(simhost::eventsOf(simhost::HostEvent::Kind::command).empty()) << "the start-up stopped";
  endsWithinTenSeconds("advancing the clock", [] { simhost::advanceClock(60000); });
  EXPECT_TRUE(simhost::eventsOf(simhost::HostEvent::Kind::chat).empty()) << "a greeting from no thread";
  // Unloading runs out the sleepers and waits for each thread started: none.
  endsWithinTenSeconds("unloading", [] { simhost::unloadPlugin(); });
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
// and call others a missing module; each the system takes for a device is refused in the same words,
// before it. Not every version takes the same names: each row says which systems take it for a
// device, as they answer GetFullPathNameW.
enum class TakenForADeviceBy {
  everyVersion,  // the bare names, and whatever is named in the devices' own folder
  // Windows 10 and Wine 8, not Windows 11, which takes CON.txt and "aux .sf" for files (the .NET
  // documentation of Path.GetFullPath, on Windows 11's answers)
  notWindows11,
  windows10AndWine8,  // Windows 11's answer untried here
};

struct Device {
  const char* row;
  std::string path;
  TakenForADeviceBy takenBy;
};

const Device reservedDevices[] = {
    {"CON", "CON", TakenForADeviceBy::everyVersion},
    {"con", "con", TakenForADeviceBy::everyVersion},
    {"PRN", "PRN", TakenForADeviceBy::everyVersion},
    {"AUX", "AUX", TakenForADeviceBy::everyVersion},
    {"NUL", "NUL", TakenForADeviceBy::everyVersion},
    {"COM1", "COM1", TakenForADeviceBy::everyVersion},
    {"COM9", "COM9", TakenForADeviceBy::everyVersion},
    {"LPT1", "LPT1", TakenForADeviceBy::everyVersion},
    {"LPT9", "LPT9", TakenForADeviceBy::everyVersion},
    {"CON_with_an_extension", "CON.txt", TakenForADeviceBy::notWindows11},
    {"nul_with_a_trailing_blank", "nul ", TakenForADeviceBy::windows10AndWine8},
    {"NUL_with_trailing_dots", "NUL..", TakenForADeviceBy::windows10AndWine8},
    {"aux_with_a_blank_and_an_extension", "aux .sf", TakenForADeviceBy::notWindows11},
    {"CON_with_a_colon", "CON:", TakenForADeviceBy::windows10AndWine8},
    {"com1_in_a_folder_not_there", "C:\\no-such-folder\\com1.sf", TakenForADeviceBy::windows10AndWine8},
    {"LPT1_beside_the_program", simhost::folderOfThisProgram() + "LPT1",
     TakenForADeviceBy::windows10AndWine8},
    {"CON_in_the_devices_folder", "\\\\.\\CON", TakenForADeviceBy::everyVersion},
    {"con_in_the_devices_folder_by_slashes", "//./con", TakenForADeviceBy::everyVersion},
};

std::vector<Device> devicesTakenBy(bool everyVersion) {
  std::vector<Device> rows;
  for (const Device& device : reservedDevices)
    if ((device.takenBy == TakenForADeviceBy::everyVersion) == everyVersion) rows.push_back(device);
  return rows;
}

std::string rowName(const testing::TestParamInfo<Device>& info) { return info.param.row; }

const char* const deviceRefusal = "not a regular file (a character device)";

// A device on every version: refused, whatever the system at hand.
class ReservedDevice : public testing::TestWithParam<Device> {};

TEST_P(ReservedDevice, IsRefusedAsACharacterDevice) {
  simhost::reset();
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin(GetParam().path, error));
  EXPECT_EQ(error, deviceRefusal);
  EXPECT_FALSE(simhost::pluginAttached());
}

INSTANTIATE_TEST_SUITE_P(Names, ReservedDevice, testing::ValuesIn(devicesTakenBy(true)), rowName);

// Whether the system at hand takes `path` for a device, asked of it here: a device's full name is in
// the devices' folder.
bool systemTakesForADevice(const std::string& path) {
  wchar_t full[MAX_PATH + 1];
  const DWORD length = GetFullPathNameW(simhost::utf16(path).c_str(), MAX_PATH + 1, full, nullptr);
  return length > 4 && length <= MAX_PATH && std::wstring(full, 4) == L"\\\\.\\";
}

// A device on some versions: refused as one where the system at hand takes it for one, and else left
// to the system's loader, which finds no module there.
class DeviceOnSomeSystems : public testing::TestWithParam<Device> {};

TEST_P(DeviceOnSomeSystems, IsRefusedWhereTheSystemTakesItForOne) {
  simhost::reset();
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin(GetParam().path, error));
  if (systemTakesForADevice(GetParam().path))
    EXPECT_EQ(error, deviceRefusal);
  else
    EXPECT_NE(error, deviceRefusal);
  EXPECT_FALSE(simhost::pluginAttached());
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceOnSomeSystems, testing::ValuesIn(devicesTakenBy(false)), rowName);

// GetFullPathNameW as Windows 11 answers it for CON.txt: a file in the current folder, where Wine 8
// and Windows 10 answer "\\.\CON". Every other name as the system at hand answers it.
DWORD WINAPI fullPathAsWindows11(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* file) {
  if (std::wstring(name) != L"CON.txt") return GetFullPathNameW(name, size, buffer, file);
  std::wstring full(GetCurrentDirectoryW(0, nullptr), L'\0');
  full.resize(GetCurrentDirectoryW(DWORD(full.size()), &full[0]));
  if (full.empty() || full.back() != L'\\') full += L'\\';
  full += name;
  if (full.size() >= size) return DWORD(full.size() + 1);  // the room it needs
  full.copy(buffer, full.size());
  buffer[full.size()] = L'\0';
  if (file != nullptr) *file = buffer + full.size() - std::wcslen(name);
  return DWORD(full.size());
}

// The loader asks the system which names are devices: given Windows 11's answer, it takes CON.txt for
// a file, missing here as any other. (Of the names Windows 11 no longer keeps, "aux .sf" is left to
// the rows above: Wine's CreateFileW itself opens the device for it, whatever GetFullPathNameW says.)
TEST(WindowsLoader, GivenWindows11sAnswerTakesCONtxtForAFile) {
  simhost::reset();
  std::string missing;
  ASSERT_FALSE(simhost::loadPlugin("no-such-module", missing));
  StandIn windows11(simhost::systemCalls().GetFullPathNameW, fullPathAsWindows11);
  std::string error;
  EXPECT_FALSE(simhost::loadPlugin("CON.txt", error));
  EXPECT_EQ(error, missing);
  EXPECT_FALSE(simhost::pluginAttached());
}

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

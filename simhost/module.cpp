// Loading the plug-in module the way the game's loader does.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "host.h"
#include "simhost.h"

namespace {

// What `path` names, its links followed, when that is not a regular file; nothing when it is one, or
// when it cannot be looked at, and the system's loader then says why. Each platform has its own below.
const char* notARegularFile(const std::string& path);

// The system's loader opens what it is given and reads it: a FIFO keeps it waiting for a writer for
// good, and a device or a folder holds no module. So any of them is refused, saying what it is, before
// the loader sees it.
bool aRegularFile(const std::string& path, std::string& error) {
  const char* const what = notARegularFile(path);
  if (what != nullptr) error = std::string("not a regular file (") + what + ")";
  return what == nullptr;
}

}  // namespace

#if defined(_WIN32)

#include <cstring>

#include "simhost_internal.h"
#include "system_calls.h"
#include "system_names.h"

namespace {
HMODULE loaded = nullptr;
const char* const pluginFile = "Corvane.sf";

bool sameDllName(const char* a, const char* b) { return _stricmp(a, b) == 0; }

// The system's own words for an error, as strerror gives them elsewhere: one line, without the
// line end and the full stop that FormatMessage ends a message with. A text that names the file as %1
// calls it the module: the caller names the file itself, as its messages name one.
std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const simhost::SystemCalls& system = simhost::systemCalls();
  const DWORD length = system.FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words;
  if (length > 0) {
    words = simhost::utf8(text, length);
    system.LocalFree(text);
  }
  while (!words.empty() &&
         (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  for (char& c : words)
    if (c == '\r' || c == '\n') c = ' ';
  if (const std::size_t insert = words.find("%1"); insert != std::string::npos)
    words.replace(insert, 2, "the module");
  return words.empty() ? "Windows error " + std::to_string(code) : words;
}

// The file a user means by `path`, as LoadLibrary is to be handed it. LoadLibrary looks for a relative
// name in the program's folder and the system's before the current one, and adds ".dll" to a name
// without an extension; a full path is looked for only where it points, and a final dot stops the
// ".dll" (the path drops it).
std::wstring pathAsMeant(const std::string& path) {
  std::wstring full = simhost::fullPath(simhost::utf16(path));
  const std::size_t name = full.find_last_of(L"\\/") + 1;
  if (full.find(L'.', name) == std::wstring::npos) full += L'.';
  return full;
}

// Whether the system takes `path` for one of the devices whose names it keeps in every folder (CON,
// NUL, COM1, ..., and on the systems that say so with an extension or trailing dots): it turns such a
// name into the device's own, "\\.\NUL". Asked of the system, so that the names are the ones its
// loader meets, on every version. A name already in the devices' folder is asked without it.
bool namesAReservedDevice(const std::string& path) {
  std::wstring name = simhost::utf16(path);
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (name.size() > 4 && separator(name[0]) && separator(name[1]) && name[2] == L'.' && separator(name[3]))
    name.erase(0, 4);
  return simhost::fullPath(name).compare(0, 4, L"\\\\.\\") == 0;
}

const char* notARegularFile(const std::string& path) {
  // Not every reserved device opens (CON wants an access, a COM port may not be there), and the
  // loader would then call it a missing module: each is told by its name alone.
  if (namesAReservedDevice(path)) return "a character device";
  // Opened for no access at all, which reads nothing and waits for nothing, not even at a pipe: the
  // handle only tells what the path names.
  const HANDLE file =
      CreateFileW(simhost::filePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = GetFileType(file);
  BY_HANDLE_FILE_INFORMATION information;
  const bool folder = type == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
                      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(file);
  if (folder) return "a folder";
  if (type == FILE_TYPE_DISK) return nullptr;
  if (type == FILE_TYPE_PIPE) return "a pipe";
  if (type == FILE_TYPE_CHAR) return "a character device";
  return "neither a file nor a folder";
}

// Points the module's import of `function` from `dll` (its import address table entry, which the
// system loader filled) at `replacement`. False with the reason when the module has no such import or
// its entry cannot be written.
bool pointImportAt(HMODULE module, const char* dll, const char* function, const void* replacement,
                   std::string& error) {
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  bool found = false;
  if (directory.VirtualAddress != 0)
    for (auto* from = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         from->Name != 0; ++from) {
      // The names are in the lookup table; the address table beside it holds what was bound to them.
      if (!sameDllName(reinterpret_cast<const char*>(base + from->Name), dll) ||
          from->OriginalFirstThunk == 0)
        continue;
      auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + from->OriginalFirstThunk);
      auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<BYTE*>(base) + from->FirstThunk);
      for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
        DWORD access;
        if (!simhost::systemCalls().VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function,
                                                   PAGE_READWRITE, &access)) {
          error = std::string("cannot point its import of ") + function + " from " + dll +
                  " at the host's clock: " + systemMessage(GetLastError());
          return false;
        }
        addresses->u1.Function = reinterpret_cast<uintptr_t>(replacement);
        simhost::systemCalls().VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, access,
                                              &access);
        found = true;
      }
    }
  if (!found)
    error = std::string("no import of ") + function + " from " + dll + " to point at the host's clock";
  return found;
}

// The value of the environment variable `name`; empty when it is unset. The process's own, in UTF-16:
// the C runtime's copy is in the ANSI code page.
std::string fromEnvironment(const char* name) {
  const std::wstring wideName = simhost::utf16(name);
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), &value[0], DWORD(value.size()));
    const bool fits = length < value.size();
    value.resize(length);  // what it holds (0 when unset), or the room it needs
    if (fits) return simhost::utf8(value);
  }
}

// Everything the plug-in does with time and threads goes to the host's clock, as it does off Windows,
// where the plug-in links against the host's functions by these names. DllMain has already run on the
// system's ones, so it must not call them; the plug-in first calls them in its first frame.
bool pointClockImportsAtHost(HMODULE module, std::string& error) {
  return pointImportAt(module, "KERNEL32.dll", "Sleep", reinterpret_cast<const void*>(&simhost::sleepOnClock),
                       error) &&
         pointImportAt(module, "msvcrt.dll", "_beginthread",
                       reinterpret_cast<const void*>(&simhost::beginThreadOnClock), error) &&
         pointImportAt(module, "msvcrt.dll", "_endthread",
                       reinterpret_cast<const void*>(&simhost::endThreadOnClock), error);
}

}  // namespace

namespace simhost {

bool loadPlugin(const std::string& path, std::string& error) {
  if (!aRegularFile(path, error)) return false;
  // The system loader runs the module's static initialisers and then its DllMain.
  loaded = LoadLibraryW(pathAsMeant(path).c_str());
  if (loaded == nullptr) {
    error = systemMessage(GetLastError());
    return false;
  }
  if (!pointClockImportsAtHost(loaded, error)) {
    // Never a silent fall back to real time. DllMain may have handed over a callback: forget it.
    FreeLibrary(loaded);
    loaded = nullptr;
    reset();
    return false;
  }
  return true;
}

void unloadPlugin() {
  if (loaded == nullptr) return;
  runOutSleepers();
  FreeLibrary(loaded);
  loaded = nullptr;
  reset();
}

std::string folderOfThisProgram() {
  // A path may be longer than MAX_PATH: a buffer the path fills was too short for it.
  std::wstring self(MAX_PATH, L'\0');
  DWORD length;
  while ((length = GetModuleFileNameW(nullptr, &self[0], DWORD(self.size()))) == self.size() &&
         length < 65536)
    self.resize(self.size() * 2);
  self.resize(length);
  const std::string path = utf8(self);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

}  // namespace simhost

#else

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using EntryPoint = BOOL (*)(HINSTANCE, DWORD, LPVOID);
void* loaded = nullptr;
const char* const pluginFile = "Corvane.so";

const char* notARegularFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return nullptr;
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISCHR(status.st_mode)) return "a character device";
  if (S_ISBLK(status.st_mode)) return "a block device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return "neither a file nor a folder";
}

// The file a user means by `path`: dlopen looks for a name without a slash on the system's library
// path, not in the current folder.
std::string pathAsMeant(const std::string& path) {
  return path.find('/') == std::string::npos ? "./" + path : path;
}

// dlerror's text without the "NAME: " it starts with when it is about the file dlopen was handed,
// `handed`: the caller names the file itself, as its messages name one. A text about another file (a
// library the module needs) is kept whole.
std::string withoutLeadingName(const std::string& text, const std::string& handed) {
  const std::string lead = handed + ": ";
  return text.compare(0, lead.size(), lead) == 0 ? text.substr(lead.size()) : text;
}

// The value of the environment variable `name`; empty when it is unset.
std::string fromEnvironment(const char* name) {
  const char* const value = std::getenv(name);
  return value != nullptr ? value : "";
}
}  // namespace

namespace simhost {

bool loadPlugin(const std::string& path, std::string& error) {
  if (!aRegularFile(path, error)) return false;
  // dlopen runs the static initialisers; the loader then calls the entry point itself.
  loaded = dlopen(pathAsMeant(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (loaded == nullptr) {
    error = withoutLeadingName(dlerror(), pathAsMeant(path));
    return false;
  }
  auto entry = reinterpret_cast<EntryPoint>(dlsym(loaded, "DllMain"));
  if (entry == nullptr) {
    error = "the module has no DllMain";
    dlclose(loaded);
    loaded = nullptr;
    return false;
  }
  entry(loaded, DLL_PROCESS_ATTACH, nullptr);
  return true;
}

void unloadPlugin() {
  if (loaded == nullptr) return;
  runOutSleepers();
  if (auto entry = reinterpret_cast<EntryPoint>(dlsym(loaded, "DllMain")))
    entry(loaded, DLL_PROCESS_DETACH, nullptr);
  dlclose(loaded);
  loaded = nullptr;
  reset();
}

std::string folderOfThisProgram() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  const std::string path(self, length > 0 ? std::size_t(length) : 0);
  return path.substr(0, path.find_last_of('/') + 1);
}

}  // namespace simhost

#endif

namespace simhost {

std::string defaultPluginPath() {
  if (const std::string chosen = fromEnvironment("CORVANE_PLUGIN"); !chosen.empty()) return chosen;
  const std::string folder = folderOfThisProgram();
#if defined(CORVANE_INSTALLED_PLUGIN_FOLDER)
  // The build tree keeps the plug-in beside the program, an install in a folder of its own. That
  // folder, there while the program's own holds no plug-in, makes this an install, and a missing
  // plug-in is then named where the install puts it. The program's folder comes from the system, its
  // links resolved, so the way there is written plainly, each "../" taking off a folder.
  namespace fs = std::filesystem;
  const fs::path installed = (fs::path(folder) / CORVANE_INSTALLED_PLUGIN_FOLDER).lexically_normal();
  std::error_code unknown;
  if (!fs::exists(folder + pluginFile, unknown) && fs::is_directory(installed, unknown))
    return (installed / pluginFile).string();
#endif
  return folder + pluginFile;
}

}  // namespace simhost

// Loading the plug-in module the way the game's loader does.
#include <cstdlib>
#include <string>

#include "host.h"
#include "simhost.h"

#if defined(_WIN32)

namespace {
HMODULE loaded = nullptr;
}

namespace simhost {

bool loadPlugin(const std::string& path, std::string& error) {
  // The system loader runs the module's static initialisers and then its DllMain.
  loaded = LoadLibraryA(path.c_str());
  if (loaded == nullptr) {
    error = "cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

void unloadPlugin() {
  if (loaded != nullptr) FreeLibrary(loaded);
  loaded = nullptr;
  reset();
}

std::string defaultPluginPath() {
  if (const char* chosen = std::getenv("CORVANE_PLUGIN"); chosen != nullptr && chosen[0] != '\0')
    return chosen;
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1) + "Corvane.sf";
}

}  // namespace simhost

#else

#include <dlfcn.h>
#include <unistd.h>

namespace {
using EntryPoint = BOOL (*)(HINSTANCE, DWORD, LPVOID);
void* loaded = nullptr;
}  // namespace

namespace simhost {

bool loadPlugin(const std::string& path, std::string& error) {
  // dlopen runs the static initialisers; the loader then calls the entry point itself.
  loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (loaded == nullptr) {
    error = dlerror();
    return false;
  }
  auto entry = reinterpret_cast<EntryPoint>(dlsym(loaded, "DllMain"));
  if (entry == nullptr) {
    error = path + " has no DllMain";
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

std::string defaultPluginPath() {
  if (const char* chosen = std::getenv("CORVANE_PLUGIN"); chosen != nullptr && chosen[0] != '\0')
    return chosen;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  std::string folder(self, length > 0 ? std::size_t(length) : 0);
  return folder.substr(0, folder.find_last_of('/') + 1) + "Corvane.so";
}

}  // namespace simhost

#endif

// Runs corvane-sim.exe, from this program's folder, at the console the two share, with this program's
// arguments, the console's code pages set first to 866 for input and 850 for output, which corvane-sim
// sets to UTF-8 while it runs, and the output's mode without escape codes obeyed, which corvane-sim
// turns on. Once it has ended, however it ended, this says what the console holds:
//   code pages after: INPUT OUTPUT, escape codes off|on, status STATUS
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Ctrl-C reaches every program at the console: this one stays, to tell what corvane-sim left.
BOOL WINAPI stayOn(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  char self[MAX_PATH];
  const std::string path(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  const std::string program = path.substr(0, path.find_last_of("\\/") + 1) + "corvane-sim.exe";
  std::string commandLine = "\"" + program + "\"";
  for (int i = 1; i < argc; ++i) commandLine += std::string(" \"") + argv[i] + "\"";

  if (!SetConsoleCP(866) || !SetConsoleOutputCP(850)) {
    std::printf("no console to set the code pages of\n");
    return 1;
  }
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode) ||
      !SetConsoleMode(console, mode & ~DWORD(ENABLE_VIRTUAL_TERMINAL_PROCESSING))) {
    std::printf("no console to set the mode of\n");
    return 1;
  }
  SetConsoleCtrlHandler(stayOn, TRUE);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    std::printf("cannot start %s: error %lu\n", program.c_str(), GetLastError());
    return 1;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  const bool escapeCodes = GetConsoleMode(console, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  std::printf("code pages after: %u %u, escape codes %s, status %lu\n", GetConsoleCP(), GetConsoleOutputCP(),
              escapeCodes ? "on" : "off", status);
  return 0;
}

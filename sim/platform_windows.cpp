// The session player's platform on Windows (platform.h): the C runtime's streams set to carry bytes as
// they are, the console shown UTF-8 while the program runs and read in UTF-16 (console_reader_windows.h),
// and names handed to the system in UTF-16.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winerror.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "color.h"
#include "console_reader_windows.h"
#include "platform.h"
#include "system_names.h"

namespace sim {

namespace {

// The console's code page and its output mode are the console's, not the program's: the shell and
// every program after this one meet what it leaves. Those it found are given back however it ends.
// 0: left as found.
UINT outputCodePageFound = 0;
HANDLE outputConsole = nullptr;  // whose mode was changed, and is given back
DWORD outputModeFound = 0;
bool escapeCodesObeyed = false;  // by the console standard output is

void giveBackTheConsole() {
  if (outputCodePageFound != 0) SetConsoleOutputCP(outputCodePageFound);
  if (outputConsole != nullptr) SetConsoleMode(outputConsole, outputModeFound);
}

// Ctrl-C, Ctrl-Break or the console closing: the handlers after this one, in the end the system's,
// then end the program as they would have, with the status they give.
BOOL WINAPI giveBackTheConsoleAtTheEnd(DWORD) {
  giveBackTheConsole();
  return FALSE;
}

// What is shown at the console in UTF-8 while the program runs, and the output's escape codes obeyed;
// at every exit (main's return, exit()) and when the console ends the program, the code page and the
// mode it found are set again. What is typed there is read in UTF-16 (ConsoleReader), which the input's
// code page has no part in: that is left as it is.
void useUtf8AtTheConsole() {
  outputCodePageFound = GetConsoleOutputCP();
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  const bool modeKnown = GetConsoleMode(console, &mode);
  // Before anything is changed, so that no end comes between the change and the means to undo it.
  std::atexit(giveBackTheConsole);
  SetConsoleCtrlHandler(giveBackTheConsoleAtTheEnd, TRUE);
  SetConsoleOutputCP(CP_UTF8);
  if (modeKnown) {
    outputModeFound = mode;
    outputConsole = console;
    escapeCodesObeyed = SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
}

HANDLE systemHandleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

void prepareStandardStreams() {
  // The same bytes as elsewhere: no carriage returns added, none taken from the script, and the
  // console shown the UTF-8 it is given.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Standard error gets a buffer of its own, which each message empties (sayOnStandardError): without
  // one the C runtime keeps what is written to a pipe or a file until the program ends, and hands the
  // console a byte at a time, too little of a UTF-8 letter for it to show.
  static char errorBuffer[64 << 10];
  std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
  // What is shown at the console, on either stream, goes out in UTF-8, as a script's words are.
  if (isTerminal(stdout) || isTerminal(stderr)) useUtf8AtTheConsole();
}

void sayOnStandardError(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
}

bool isTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return GetConsoleMode(systemHandleOf(stream), &mode) != 0;
}

int terminalTypeColors() {
  // Before Windows 10 the console had no such mode, and shows the escape codes as text.
  return escapeCodesObeyed ? directColors : -1;
}

int failedWriteError() {
  // Windows says that a pipe whose reader has gone "is being closed" (Wine: "has no process at the
  // other end"), which its C runtime passes on as EINVAL.
  const unsigned long system = _doserrno;
  if (errno == EINVAL &&
      (system == ERROR_NO_DATA || system == ERROR_PIPE_NOT_CONNECTED || system == ERROR_BROKEN_PIPE))
    return EPIPE;
  return errno != 0 ? errno : EIO;
}

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(simhost::filePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::FILE* openToRead(const std::string& path) { return _wfopen(simhost::filePath(path).c_str(), L"rb"); }

ReadPiece consoleReaderOf(std::FILE* file) {
  if (!isTerminal(file)) return {};
  const auto console = std::make_shared<ConsoleReader>(systemHandleOf(file));
  return [console](char* piece, std::size_t size) { return console->read(piece, size); };
}

std::ptrdiff_t readStandardInput(char* buffer, std::size_t size) {
  static const ReadPiece console = consoleReaderOf(stdin);
  if (console) return console(buffer, size);
  static bool ended = false;
  if (ended) return 0;
  const int got = _read(_fileno(stdin), buffer, unsigned(size));
  ended = got == 0;
  return got;
}

const char* howToEndAtTheTerminal() { return "Ctrl-Z and Enter end the session.\n"; }

}  // namespace sim

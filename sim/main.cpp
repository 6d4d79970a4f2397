// corvane-sim: plays a session script through the plug-in, loaded into the simulated host the way the
// game's loader loads it, and shows what the player would see.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "demo.h"
#include "interactive.h"
#include "output.h"
#include "session.h"
#include "simhost.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int exitPlayed = 0;
constexpr int exitNoPlugin = 1;
constexpr int exitBadInput = 2;

const char* const usage =
    "usage: corvane-sim [--json] [--events] [--interactive | SESSION]\n"
    "Plays a session script through the Corvane plug-in in the simulated host and shows\n"
    "what the player would see: chat lines and dialogs.\n"
    "  SESSION            a script file, or - for standard input; without it, the built-in demo\n"
    "  -i, --interactive  live play: each line of standard input checked and played as it comes\n"
    "  --json             one JSON object a line, for programs and tests\n"
    "  --events           also the host calls: hook and command registrations, delivered RPCs\n";

struct CommandLine {
  sim::OutputOptions output;
  std::optional<std::string> sessionPath;
  bool interactive = false;
  bool help = false;
};

bool readCommandLine(int argc, char** argv, CommandLine& line) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--json") {
      line.output.json = true;
    } else if (argument == "--events") {
      line.output.hostCalls = true;
    } else if (argument == "--interactive" || argument == "-i") {
      line.interactive = true;
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "corvane-sim: unknown option \"%s\"\n", argument.c_str());
      return false;
    } else if (line.sessionPath) {
      std::fprintf(stderr, "corvane-sim: one session at a time, not also \"%s\"\n", argument.c_str());
      return false;
    } else {
      line.sessionPath = argument;
    }
  }
  if (line.interactive && line.sessionPath) {
    std::fprintf(stderr, "corvane-sim: --interactive reads standard input, not also \"%s\"\n",
                 line.sessionPath->c_str());
    return false;
  }
  return true;
}

bool readAll(std::FILE* file, std::string& text) {
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return !std::ferror(file);
}

// Reads a session file whole; false once the reason is on standard error.
bool readSessionFile(const std::string& path, std::string& text) {
  // A directory opens on some systems and not on others; on none does it hold a session. When this
  // cannot tell, opening the file says why.
  std::error_code cannotTell;
  if (std::filesystem::is_directory(path, cannotTell)) {
    std::fprintf(stderr, "corvane-sim: cannot read %s: %s\n", path.c_str(), std::strerror(EISDIR));
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "corvane-sim: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool read = readAll(file, text);
  const int readError = errno;
  std::fclose(file);
  if (!read)
    std::fprintf(stderr, "corvane-sim: cannot read %s: %s\n", path.c_str(), std::strerror(readError));
  return read;
}

bool stdoutIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

void prepareStreams(bool terminal) {
#if defined(_WIN32)
  // The same bytes as elsewhere: no carriage returns added, none taken from the script.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  if (terminal) {
    SetConsoleOutputCP(CP_UTF8);
    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
#else
  (void)terminal;
#endif
}

// Prints what the host recorded since the last call; `shown` counts the records already printed.
void showNewEvents(const sim::OutputOptions& options, std::size_t& shown) {
  const std::vector<simhost::HostEvent> recorded = simhost::events();
  for (; shown < recorded.size(); ++shown)
    std::fputs(sim::renderEvent(recorded[shown], options).c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine commandLine;
  if (!readCommandLine(argc, argv, commandLine)) {
    std::fputs(usage, stderr);
    return exitBadInput;
  }
  if (commandLine.help) {
    std::fputs(usage, stdout);
    return exitPlayed;
  }

  const bool terminal = stdoutIsTerminal();
  prepareStreams(terminal);

  std::string script;
  std::string sourceName;
  if (commandLine.interactive) {
    // Read as it is played.
  } else if (!commandLine.sessionPath) {
    script = sim::demoSession;
    sourceName = "demo.session";
  } else if (*commandLine.sessionPath == "-") {
    sourceName = "<stdin>";
    if (!readAll(stdin, script)) {
      std::fprintf(stderr, "corvane-sim: cannot read standard input: %s\n", std::strerror(errno));
      return exitBadInput;
    }
  } else {
    sourceName = *commandLine.sessionPath;
    if (!readSessionFile(sourceName, script)) return exitBadInput;
  }

  std::vector<sim::Action> actions;
  std::string error;
  if (!commandLine.interactive && !sim::parseSession(script, sourceName, actions, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return exitBadInput;
  }

  sim::OutputOptions& options = commandLine.output;
  options.color = sim::wantsColor(options.json, terminal, std::getenv("NO_COLOR"));

  simhost::reset();
  const std::string pluginPath = simhost::defaultPluginPath();
  if (!simhost::loadPlugin(pluginPath, error)) {
    std::fprintf(stderr, "corvane-sim: cannot load the plug-in %s: %s\n", pluginPath.c_str(), error.c_str());
    return exitNoPlugin;
  }

  std::size_t shown = 0;
  showNewEvents(options, shown);
  if (commandLine.interactive) {
    sim::LivePlay live;
    live.play = [&](const sim::Action& action) {
      sim::playAction(action);
      showNewEvents(options, shown);
      return true;
    };
    // Standard output holds only the records when they are JSON lines.
    live.note = [&](const std::string& text) {
      std::FILE* const stream = options.json ? stderr : stdout;
      std::fputs(text.c_str(), stream);
      std::fflush(stream);
      return true;
    };
    const sim::LiveEnd end = sim::playLive(live);
    simhost::unloadPlugin();
    return end == sim::LiveEnd::inputFailed ? exitBadInput : exitPlayed;
  }
  for (const sim::Action& action : actions) {
    sim::playAction(action);
    showNewEvents(options, shown);
  }
  // The session has ended: whatever unloading wakes (a greeting still pending) is not part of it.
  simhost::unloadPlugin();
  return exitPlayed;
}

// corvane-sim: plays a session script through the plug-in, loaded into the simulated host the way the
// game's loader loads it, and shows what the player would see.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "color.h"
#include "input.h"
#include "live_play.h"
#include "output.h"
#include "platform.h"
#include "play.h"
#include "simhost.h"
#include "text.h"

namespace {

constexpr int exitPlayed = 0;
constexpr int exitNoPlugin = 1;
constexpr int exitBadInput = 2;
constexpr int exitCannotWrite = 3;
// A reader that stops reading (`corvane-sim big.session | head`) ends the program the way it ends any
// program in a pipeline: SIGPIPE, without a word, which a shell shows as 128 + 13. Windows has no such
// signal; there the program exits quietly with that status itself.
constexpr int exitReaderGone = 128 + 13;

const char* const usage =
    "usage: corvane-sim [--json] [--events] [--interactive | [--] SESSION]\n"
    "       corvane-sim --help | --version\n"
    "Plays a session script through the Corvane plug-in in the simulated host and shows\n"
    "what the player would see: chat lines and dialogs.\n"
    "  SESSION            a script file, or - for standard input; without it, the built-in demo\n"
    "  -i, --interactive  live play: each line of standard input checked and played as it comes\n"
    "  --json             one JSON object a line, for programs and tests\n"
    "  --events           also the host calls: hook and command registrations, delivered RPCs\n"
    "  -h, --help         this text\n"
    "  --version          the program's name and version\n"
    "  --                 ends the options: what follows is the session, even if it starts with -\n";
// The project's version, which the build gives.
const char* const nameAndVersion = "corvane-sim (Corvane) " CORVANE_VERSION "\n";
// After a mistake on the command line, its reason and then this, rather than the whole usage.
const char* const seeHelp = "Try \"corvane-sim --help\" for the usage.\n";

struct CommandLine {
  sim::OutputOptions output;
  std::optional<std::string> sessionPath;
  bool interactive = false;
  bool help = false;
  bool version = false;
};

bool readCommandLine(const std::vector<std::string>& words, CommandLine& line) {
  bool optionsEnded = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& argument = words[i];
    // After "--" every word is the session, whatever it looks like; "-" is still standard input.
    const bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!option) {
      if (line.sessionPath) {
        sim::sayOnStandardError("corvane-sim: one session at a time, not also " +
                                sim::nameInMessage(argument) + "\n");
        return false;
      }
      line.sessionPath = argument;
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--json") {
      line.output.json = true;
    } else if (argument == "--events") {
      line.output.hostCalls = true;
    } else if (argument == "--interactive" || argument == "-i") {
      line.interactive = true;
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else {
      sim::sayOnStandardError("corvane-sim: unknown option " + sim::quotedInMessage(argument) + "\n");
      return false;
    }
  }
  // Live play reads standard input, which "-" names too.
  if (line.interactive && line.sessionPath && *line.sessionPath != "-") {
    sim::sayOnStandardError("corvane-sim: --interactive reads standard input, not also " +
                            sim::nameInMessage(*line.sessionPath) + "\n");
    return false;
  }
  return true;
}

// Standard output in large writes, which each caller flushes where its reader must have what came.
void bufferStandardOutput() {
  static char outputBuffer[64 << 10];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
}

// Writes `text` to `stream` and flushes it, so that it is out before the program goes on; false when
// either fails.
bool putFlushed(const std::string& text, std::FILE* stream) {
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

// Standard output failed with `error`: the exit status, said on standard error unless the reader has
// gone.
int writeFailed(int error) {
  if (error == EPIPE) return exitReaderGone;
  sim::sayOnStandardError(std::string("corvane-sim: cannot write standard output: ") + std::strerror(error) +
                          "\n");
  return exitCannotWrite;
}

struct LiveOutcome {
  int status;
  int writeError;
};

// Live play with its records on standard output: each line's output is out before the next line is
// read, whoever reads it.
LiveOutcome playLiveToStandardOutput(const sim::OutputOptions& options) {
  sim::RecordStream records(options, stdout);
  sim::LivePlay live;
  // With JSON each line ends with its answer, whose flush sends what the line caused too.
  const bool answered = options.json;
  live.play = [&records, answered](const sim::Action& action) { return records.play(action, !answered); };
  // Standard output holds only the records when they are JSON lines.
  live.note = [&](const std::string& text) {
    std::FILE* const stream = options.json ? stderr : stdout;
    if (putFlushed(text, stream)) return true;
    if (stream == stdout) records.noteFailure();
    return stream != stdout;
  };
  // A program that drives live play through pipes cannot tell a line that printed nothing from one
  // still being played: with JSON, each line's end is a record of its own, in its place among them.
  if (answered)
    live.answer = [&records](int line, const std::string& error) {
      const std::string answer = sim::jsonLineAnswer(simhost::clockNow(), line, error);
      if (putFlushed(answer, stdout)) return true;
      records.noteFailure();
      return false;
    };
  const sim::LiveEnd end = sim::playLive(live);
  const int writeError = records.finish();
  return {end == sim::LiveEnd::inputFailed ? exitBadInput : exitPlayed, writeError};
}

// The program, given its command line's words in UTF-8.
int run(const std::vector<std::string>& words) {
  sim::prepareStandardStreams();  // see exitReaderGone too
  bufferStandardOutput();
  CommandLine commandLine;
  if (!readCommandLine(words, commandLine)) {
    sim::sayOnStandardError(seeHelp);
    return exitBadInput;
  }
  if (commandLine.help || commandLine.version) {
    const char* const text = commandLine.help ? usage : nameAndVersion;
    return putFlushed(text, stdout) ? exitPlayed : writeFailed(sim::failedWriteError());
  }

  const bool terminal = sim::isTerminal(stdout);

  // Checked whole before anything is played, and only then played; live play checks each line as it
  // comes.
  sim::Session session;
  std::string error;
  if (!commandLine.interactive) {
    const sim::SessionRead read = sim::readSession(commandLine.sessionPath, session, error);
    if (read != sim::SessionRead::read) {
      sim::sayOnStandardError(error + "\n" + (read == sim::SessionRead::notAFile ? seeHelp : ""));
      return exitBadInput;
    }
  }

  sim::OutputOptions& options = commandLine.output;
  options.color = sim::standardOutputColorDepth(options.json);

  simhost::reset();
  const std::string pluginPath = simhost::defaultPluginPath();
  if (!simhost::loadPlugin(pluginPath, error)) {
    // The loader's reason does not name the module, which is named here as every message names a file.
    sim::sayOnStandardError("corvane-sim: cannot load the plug-in " + sim::nameInMessage(pluginPath) + ": " +
                            sim::shownInMessage(error) + "\n");
    return exitNoPlugin;
  }
  if (commandLine.interactive) {
    const LiveOutcome end = playLiveToStandardOutput(options);
    simhost::unloadPlugin();
    return end.writeError != 0 ? writeFailed(end.writeError) : end.status;
  }
  // A person at a terminal sees each action's output as it is played; anyone else gets it in large
  // writes.
  const int writeError = sim::playSession(session, options, stdout, terminal);
  // The session has ended: whatever unloading wakes (a greeting still pending) is not part of it.
  simhost::unloadPlugin();
  return writeError == 0 ? exitPlayed : writeFailed(writeError);
}

}  // namespace

#if defined(_WIN32)
#include "system_names.h"

// The command line as the system holds it, in UTF-16: main's words would be in the ANSI code page, each
// letter outside it a "?".
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.push_back(simhost::utf8(argv[i]));
  return run(words);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv, argv + argc)); }
#endif

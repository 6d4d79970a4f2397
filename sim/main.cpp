// corvane-sim: plays a session script through the plug-in, loaded into the simulated host the way the
// game's loader loads it, and shows what the player would see.
#include <getopt.h>

#include <cctype>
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
    "  --                 ends the options: what follows is the session, even if it starts with -\n"
    "A long option may be shortened to any prefix that names it alone: --int, --j.\n"
    "Environment:\n"
    "  CORVANE_PLUGIN     the plug-in module to load, in place of the one beside the program\n"
    "  NO_COLOR           set and not empty: no colour\n"
    "  TERM               the terminal's type, whose colours terminfo knows; dumb: no colour\n"
    "  COLORTERM          truecolor or 24bit: 24-bit colour, whatever known type TERM names\n"
    "  EDITRC             live play's line editor settings, in place of ~/.editrc (not on Windows)\n";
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

// The long options by their whole names; getopt_long takes any prefix that names one alone. Each has a
// code of its own, past the letters of the short ones, so that a refusal tells which it was.
enum OptionCode : int { jsonOption = 256, eventsOption, interactiveOption, helpOption, versionOption };
const option longOptions[] = {
    {"json", no_argument, nullptr, jsonOption},
    {"events", no_argument, nullptr, eventsOption},
    {"interactive", no_argument, nullptr, interactiveOption},
    {"help", no_argument, nullptr, helpOption},
    {"version", no_argument, nullptr, versionOption},
    {nullptr, 0, nullptr, 0},
};
// The leading "-" hands back each word that is no option where it stands, as code 1: the words are
// met in their order, a session and a mistake among them, whatever POSIXLY_CORRECT says.
const char* const shortOptions = "-ih";
constexpr int wordCode = 1;

// What is wrong with the option word `word` that getopt_long refused: a long option's name that is
// the prefix of more than one, or of none. One line, naming the word.
std::string longOptionRefused(const std::string& word) {
  const std::string name = word.substr(2, word.find('=') - 2);
  std::string candidates;
  int matching = 0;
  for (const option* known = longOptions; known->name != nullptr; ++known) {
    if (std::strncmp(known->name, name.c_str(), name.size()) != 0) continue;
    candidates += std::string(matching++ == 0 ? "" : ", ") + "--" + known->name;
  }
  if (matching > 1) return "ambiguous option " + sim::quotedInMessage(word) + ": " + candidates;
  return "unknown option " + sim::quotedInMessage(word);
}

bool readCommandLine(const std::vector<std::string>& words, CommandLine& line) {
  // getopt_long reads C strings it may not change, but wants them in a writable array.
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = int(words.size());
  opterr = 0;  // the messages are ours, each name quoted as every message quotes one
  const auto takeSession = [&line](const std::string& word) {
    if (line.sessionPath) {
      sim::sayOnStandardError("corvane-sim: one session at a time, not also " + sim::nameInMessage(word) +
                              "\n");
      return false;
    }
    line.sessionPath = word;
    return true;
  };
  for (;;) {
    // Nothing is moved, so the word getopt_long reads now is the one at optind, a short option's
    // letters read one at a time keeping it there.
    const std::string word = optind < argc ? argv[optind] : "";
    const int code = getopt_long(argc, argv.data(), shortOptions, longOptions, nullptr);
    if (code == -1) break;
    switch (code) {
      case wordCode:
        if (!takeSession(optarg)) return false;
        break;
      case jsonOption:
        line.output.json = true;
        break;
      case eventsOption:
        line.output.hostCalls = true;
        break;
      case 'i':
      case interactiveOption:
        line.interactive = true;
        break;
      case 'h':
      case helpOption:
        line.help = true;
        break;
      case versionOption:
        line.version = true;
        break;
      default: {
        // A long option given a value has its code in optopt, a short one that is none its byte, as a
        // char, negative past ASCII (named alone while it is a letter, by the word otherwise); for any
        // other refusal, 0.
        std::string reason;
        if (optopt >= jsonOption) {
          const option* given = longOptions;
          while (given->val != optopt) ++given;
          reason = std::string("--") + given->name + " takes no value: " + sim::quotedInMessage(word);
        } else if (optopt != 0) {
          const bool letter = optopt > 0 && optopt < 0x80 && std::isgraph(optopt);
          reason = "unknown option " + sim::quotedInMessage(letter ? std::string("-") + char(optopt) : word);
        } else {
          reason = longOptionRefused(word);
        }
        sim::sayOnStandardError("corvane-sim: " + reason + "\n");
        return false;
      }
    }
  }
  // After "--" every word is the session, whatever it looks like; "-" is still standard input.
  for (int i = optind; i < argc; ++i)
    if (!takeSession(argv[i])) return false;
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

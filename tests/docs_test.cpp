// The documentation as a reader follows it: every relative link leads to a file (and to a heading,
// when it names one), and every example of what corvane-sim prints is what it prints now. The
// examples are marked in the Markdown itself:
//   - a ```console block: each `$ command` line is run in the repository's root, and the lines up to
//     the next `$` are its whole output, standard output and error together;
//   - <!-- output of: COMMAND --> before a fenced block: the block is a run of whole lines of what
//     COMMAND prints;
//   - <!-- typed at a terminal: COMMAND --> before a fenced block: a live session as a terminal shows
//     it; the text after each `]> ` prompt is typed (^D ends the input), and every other line is
//     what the program prints, in that order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string repo = CORVANE_SOURCE_DIR;
const std::string defaultChannel = CORVANE_DEFAULT_CHANNEL_URL;

std::vector<std::string> documents() {
  return {"README.md", "docs/corvane-sim.md", "docs/windows.md", "docs/testing.md", "docs/performance.md"};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The anchor a Markdown heading gets on the forge that shows these files: lower case, punctuation
// dropped, spaces as hyphens. Letters outside ASCII stay as they are.
std::string anchorOf(const std::string& heading) {
  std::string anchor;
  for (unsigned char c : heading) {
    if (c >= 'A' && c <= 'Z')
      anchor += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80)
      anchor += static_cast<char>(c);
    else if (c == ' ')
      anchor += '-';
  }
  return anchor;
}

std::vector<std::string> anchorsOf(const std::string& path) {
  std::vector<std::string> anchors;
  bool inFence = false;
  for (const std::string& line : linesOf(readFile(path))) {
    if (line.rfind("```", 0) == 0) inFence = !inFence;
    if (inFence || line.empty() || line[0] != '#') continue;
    const std::string::size_type text = line.find_first_not_of('#');
    if (text != std::string::npos && line[text] == ' ') anchors.push_back(anchorOf(line.substr(text + 1)));
  }
  return anchors;
}

struct CommandRun {
  std::string output;
  int status;
};

// Runs a documented command as a reader would, in the repository's root, with this build's
// corvane-sim first on the path.
CommandRun runCommand(const std::string& command, const std::string& input = "") {
  std::string script = "cd '" + repo + "' && PATH='" + CORVANE_BIN_DIR +
                       "':\"$PATH\" && export PATH && unset CORVANE_PLUGIN NO_COLOR && (" + command +
                       ") 2>&1";
  std::string inputFile;
  if (!input.empty()) {
    char name[] = "/tmp/corvane-docs-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      FILE* file = fdopen(fd, "wb");
      fwrite(input.data(), 1, input.size(), file);
      fclose(file);
      inputFile = name;
      script += " <'" + inputFile + "'";
    }
  } else {
    script += " </dev/null";
  }
  CommandRun run{"", -1};
  FILE* pipe = popen(script.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!inputFile.empty()) std::remove(inputFile.c_str());
  return run;
}

// The documents show the default channel address; a build may be configured with another.
std::string asThisBuildPrintsIt(std::string text) {
  const std::string channel = CORVANE_CHANNEL_URL;
  for (std::string::size_type at = 0; (at = text.find(defaultChannel, at)) != std::string::npos;
       at += channel.size())
    text.replace(at, defaultChannel.size(), channel);
  return text;
}

struct Block {
  std::string document;
  int line;          // of the opening fence
  std::string info;  // the word after the opening fence
  std::string mark;  // the HTML comment just before it, if any
  std::vector<std::string> lines;
};

std::vector<Block> blocksOf(const std::string& document) {
  std::vector<Block> blocks;
  const std::vector<std::string> lines = linesOf(readFile(repo + "/" + document));
  std::string lastComment;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("```", 0) == 0) {
      Block block{document, static_cast<int>(i + 1), line.substr(3), lastComment, {}};
      for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) block.lines.push_back(lines[i]);
      blocks.push_back(block);
      lastComment.clear();
    } else if (line.rfind("<!--", 0) == 0) {
      lastComment = line;
    } else if (!line.empty()) {
      lastComment.clear();
    }
  }
  return blocks;
}

struct MarkedBlock {
  Block block;
  std::string command;
};

// Every block of the documents marked as `kind`, with the command its mark names:
// "<!-- output of: corvane-sim --help -->" with "output of:" gives "corvane-sim --help".
std::vector<MarkedBlock> blocksMarkedAs(const std::string& kind) {
  const std::string head = "<!-- " + kind + " ";
  const std::string tail = " -->";
  std::vector<MarkedBlock> marked;
  for (const std::string& document : documents()) {
    for (const Block& block : blocksOf(document)) {
      const std::string& mark = block.mark;
      if (mark.rfind(head, 0) != 0 || mark.size() < head.size() + tail.size() ||
          mark.compare(mark.size() - tail.size(), tail.size(), tail) != 0)
        continue;
      marked.push_back({block, mark.substr(head.size(), mark.size() - head.size() - tail.size())});
    }
  }
  return marked;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string where(const Block& block) { return block.document + ":" + std::to_string(block.line); }

TEST(Docs, EveryRelativeLinkLeadsToAFileAndItsHeading) {
  int links = 0;
  for (const std::string& document : documents()) {
    ASSERT_TRUE(exists(repo + "/" + document)) << document;
    const std::vector<std::string> lines = linesOf(readFile(repo + "/" + document));
    for (size_t n = 0; n < lines.size(); ++n) {
      const std::string& line = lines[n];
      for (std::string::size_type at = 0; (at = line.find("](", at)) != std::string::npos; ++at) {
        const std::string::size_type end = line.find(')', at + 2);
        if (end == std::string::npos) continue;
        const std::string target = line.substr(at + 2, end - at - 2);
        if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
        ++links;
        const std::string::size_type hash = target.find('#');
        const std::string file = target.substr(0, hash);
        const std::string path =
            file.empty() ? repo + "/" + document : repo + "/" + folderOf(document) + file;
        const std::string place = document + ":" + std::to_string(n + 1) + ": " + target;
        if (!exists(path)) {
          ADD_FAILURE() << place << ": no such file";
          continue;
        }
        if (hash == std::string::npos) continue;
        const std::vector<std::string> anchors = anchorsOf(path);
        const std::string anchor = target.substr(hash + 1);
        bool found = false;
        for (const std::string& known : anchors) found = found || known == anchor;
        EXPECT_TRUE(found) << place << ": no heading with that anchor";
      }
    }
  }
  EXPECT_GT(links, 0) << "the link finder found no links at all";
}

TEST(Docs, EveryConsoleExampleIsWhatTheProgramPrints) {
  int commands = 0;
  for (const std::string& document : documents()) {
    for (const Block& block : blocksOf(document)) {
      if (block.info != "console") continue;
      for (size_t i = 0; i < block.lines.size();) {
        const std::string& line = block.lines[i];
        ASSERT_EQ(line.rfind("$ ", 0), 0u)
            << where(block) << ": a console block starts each command with \"$ \"";
        const std::string command = line.substr(2);
        std::vector<std::string> expected;
        for (++i; i < block.lines.size() && block.lines[i].rfind("$ ", 0) != 0; ++i)
          expected.push_back(block.lines[i]);
        ++commands;
        EXPECT_EQ(runCommand(command).output, asThisBuildPrintsIt(joined(expected)))
            << where(block) << ": $ " << command;
      }
    }
  }
  EXPECT_GT(commands, 0) << "no console examples found";
}

TEST(Docs, EveryOutputShownIsPartOfWhatItsCommandPrints) {
  const std::vector<MarkedBlock> fragments = blocksMarkedAs("output of:");
  for (const auto& [block, command] : fragments) {
    const std::string printed = "\n" + runCommand(command).output;
    const std::string shown = asThisBuildPrintsIt("\n" + joined(block.lines));
    EXPECT_NE(printed.find(shown), std::string::npos)
        << where(block) << ": not what `" << command << "` prints:\n"
        << shown << "\nIt prints:" << printed;
  }
  EXPECT_GT(fragments.size(), 0u) << "no marked output found";
}

TEST(Docs, EveryTypedSessionPlaysAsShown) {
  const std::vector<MarkedBlock> sessions = blocksMarkedAs("typed at a terminal:");
  for (const auto& [block, command] : sessions) {
    std::string typed;
    std::vector<std::string> printed;
    for (const std::string& line : block.lines) {
      if (line.rfind("$ ", 0) == 0) continue;
      const std::string::size_type prompt = line.find("]> ");
      if (line.rfind("[", 0) == 0 && prompt != std::string::npos && line.find(' ') == prompt + 2) {
        const std::string keys = line.substr(prompt + 3);
        if (keys == "^D") break;
        typed += keys + "\n";
      } else {
        printed.push_back(line);
      }
    }
    const CommandRun run = runCommand(command, typed);
    EXPECT_EQ(run.output, asThisBuildPrintsIt(joined(printed))) << where(block);
    EXPECT_EQ(run.status, 0) << where(block);
  }
  EXPECT_GT(sessions.size(), 0u) << "no typed sessions found";
}

}  // namespace

// Reading a session as it comes: the same verdict as reading it whole, in pieces of any size, and the
// bounds said as soon as they are passed.
#include "input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "heap_record.h"
#include "parse_session.h"

namespace {

using sim::InputLimits;
using sim::SessionInput;

// Feeds `script` in pieces of `piece` bytes; false at the first piece refused.
bool takeInPieces(SessionInput& input, const std::string& script, std::size_t piece) {
  for (std::size_t at = 0; at < script.size(); at += piece)
    if (!input.take(script.data() + at, std::min(piece, script.size() - at))) return false;
  return input.finish();
}

TEST(SessionInput, AgreesWithReadingTheScriptWholeInPiecesOfAnySize) {
  const std::vector<std::string> scripts = {
      "",
      "start\n",
      "\xEF\xBB\xBF# a session\r\n\r\nstart # up\r\nframe 3\nsamp off",
      "start\nframe 0\nframe x\n",
      "wait 4294967295\nwait 0\r\nwait 1",
      "player 3 B\xFF\xFEob\n",
      std::string("start\nframe\0 2\n", 15),
      "start\r\r\n",
      "death 1 2\ndeath 1",
      "player 0 A\rstart\r",
      "start\nsamp on\r\n# \r\r",
      "start\r\nsamp off\r",
      std::string("start\nfr\r\0me\n", 13),
      std::string("start\nfr\0\rme\n", 13),
      "type hello\rtype /Mykills\r\n",
      std::string("a\r\0b\n", 5),
  };
  for (const std::string& script : scripts) {
    std::vector<sim::Action> actions;
    std::string wholeError;
    const bool whole = sim::parseSession(script, "s.session", actions, wholeError);
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(5), script.size() + 1}) {
      SessionInput input("s.session");
      EXPECT_EQ(takeInPieces(input, script, piece), whole) << script << " in pieces of " << piece;
      EXPECT_EQ(input.error(), whole ? "" : wholeError) << script << " in pieces of " << piece;
      if (whole) {
        EXPECT_TRUE(sim::playsTheLinesOf(input.release(), script)) << script << " in pieces of " << piece;
      }
    }
  }
}

TEST(SessionInput, ABadLineStopsTheReadingAtOnce) {
  SessionInput input("s.session");
  EXPECT_FALSE(input.take("start\ndance\nframe\n", 18));
  EXPECT_EQ(input.error(), "s.session:2: unknown action \"dance\"");
  EXPECT_FALSE(input.take("start\n", 6));
  EXPECT_FALSE(input.finish());
  EXPECT_EQ(input.error(), "s.session:2: unknown action \"dance\"");
}

TEST(SessionInput, ANulByteIsRefusedBeforeItsLineEnds) {
  // The line never ends on /dev/zero: the NUL is said as it comes.
  SessionInput input("/dev/zero");
  EXPECT_FALSE(input.take(std::string("start\nfr\0", 9).data(), 9));
  EXPECT_EQ(input.error(), "/dev/zero:2: the line holds a NUL byte");
}

TEST(SessionInput, ALineMayHoldItsLimitAndNotOneByteMore) {
  const InputLimits limits{8, 1000};
  SessionInput fits("s.session", limits);
  EXPECT_TRUE(fits.take("start\n# 34567\r\n# 345678", 23));  // a carriage return counts
  EXPECT_TRUE(fits.finish());

  SessionInput endless("s.session", limits);
  EXPECT_TRUE(endless.take("start\n# 34", 10));
  EXPECT_TRUE(endless.take("5678", 4));
  EXPECT_FALSE(endless.take("9", 1));
  EXPECT_EQ(endless.error(), "s.session:2: the line is longer than 8 bytes, the most a line may hold");
}

TEST(SessionInput, ASessionMayHoldItsLimitAndNotOneByteMore) {
  const InputLimits limits{100, 20};
  SessionInput fits("s.session", limits);
  EXPECT_TRUE(fits.take("start\nstart\nstart\n# ", 20));
  EXPECT_TRUE(fits.finish());

  SessionInput past("s.session", limits);
  EXPECT_TRUE(past.take("start\nstart\nstart\n# ", 20));
  EXPECT_FALSE(past.take("\n", 1));  // the line end counts
  EXPECT_EQ(past.error(), "s.session:4: the session is longer than 20 bytes, the most a session may hold");
}

TEST(SessionInput, TheLimitsAreSaidInTheirUnits) {
  const std::string longLine(sim::maxLineBytes + 1, 'a');
  SessionInput line("<stdin>");
  EXPECT_FALSE(line.take(longLine.data(), longLine.size()));
  EXPECT_EQ(line.error(),
            "<stdin>:1: the line is longer than 64 KiB (65536 bytes), the most a line may hold");

  const InputLimits oneMebibyte{sim::maxLineBytes, std::size_t(1) << 20};
  std::string lines;
  while (lines.size() <= oneMebibyte.sessionBytes) lines += "start\n";
  SessionInput session("<stdin>", oneMebibyte);
  EXPECT_FALSE(session.take(lines.data(), lines.size()));
  EXPECT_EQ(session.error(),
            "<stdin>:174763: the session is longer than 1 MiB (1048576 bytes), the most a "
            "session may hold");
}

// A pipe's size is not known, so its text grows as it comes, each growth holding the old text and its
// copy at once: by doubling up to 5/8 of the bound, then to the bound at once, and never past it. A
// string's block holds its room and the NUL after it; a piece makes the text grow once at most.
TEST(SessionInput, TextOfAnUnknownSizeGrowsToItsBoundAndNoFurther) {
  for (const std::size_t bound : {std::size_t(768) << 10, std::size_t(1000) << 10}) {
    SessionInput input("<stdin>", InputLimits{sim::maxLineBytes, bound});
    const std::string piece(4096, '\n');
    std::size_t grownTo = 0;
    for (std::size_t taken = 0; taken < bound; taken += piece.size()) {
      HeapRecord heap;
      ASSERT_TRUE(input.take(piece.data(), std::min(piece.size(), bound - taken))) << input.error();
      const std::size_t block = heap.takeLargestBlock();
      if (block <= piece.size()) continue;  // the line splitter's, not the text's
      const std::size_t room = block - 1;
      EXPECT_TRUE(room == bound || room <= bound / 8 * 5)
          << room << " bytes of room for a bound of " << bound;
      grownTo = std::max(grownTo, room);
    }
    EXPECT_EQ(grownTo, bound);
    EXPECT_TRUE(input.finish());
  }
}

// Every line of the file kept, in one block of about its size.
TEST(ReadSession, AFileIsKeptInRoomForItsSizeAlone) {
  const std::filesystem::path path = "room-test.session";  // in the test's own build folder
  const std::string line = "wait 1\n";
  const std::size_t lines = (std::size_t(600) << 10) / line.size();  // doubling from 64 KiB would take 1 MiB
  const std::size_t size = lines * line.size();
  {
    std::ofstream file(path, std::ios::binary);
    for (std::size_t i = 0; i < lines; ++i) file << line;
  }
  sim::Session session;
  std::string error;
  std::size_t largestBlock = 0;
  {
    HeapRecord heap;
    EXPECT_EQ(sim::readSession(path.string(), session, error), sim::SessionRead::read) << error;
    largestBlock = heap.takeLargestBlock();
  }
  std::filesystem::remove(path);
  EXPECT_GE(largestBlock, size - 1);  // room for the lines and a line feed between each two, at once
  EXPECT_LT(largestBlock, size + size / 8);
  std::size_t played = 0;
  session.forEachAction([&played](const sim::Action& action) {
    played += action.kind == sim::Action::Kind::wait && action.milliseconds == 1;
    return true;
  });
  EXPECT_EQ(played, lines);
}

// The file's name is said as every message says a name, before the line number as in "cannot open",
// and shown like the script: an escape the terminal would obey is written out.
TEST(ReadSession, ABadLineNamesItsFileAsAMessageNamesAName) {
  struct Named {
    std::string name;  // in the test's own build folder
    std::string error;
  };
  const std::vector<Named> names = {
    {"bad line's $1.session", "'bad line'\\''s $1.session':2: unknown action \"nonsense\""},
#if !defined(_WIN32)  // where a name may hold control characters
    {"a\x1B]0;PWNED\x07\xC2\xA0.session",
     "'a\\x1B]0;PWNED\\x07<U+00A0>.session':2: unknown action \"nonsense\""},
#endif
  };
  for (const Named& named : names) {
    {
      std::ofstream file(named.name, std::ios::binary);
      file << "start\nnonsense\n";
    }
    sim::Session session;
    std::string error;
    EXPECT_EQ(sim::readSession(named.name, session, error), sim::SessionRead::refused);
    std::filesystem::remove(named.name);
    EXPECT_EQ(error, named.error);
  }
}

TEST(ReadSession, AnEmptyNameIsQuotedAsAMistakeOfTheCommandLine) {
  sim::Session session;
  std::string error;
  EXPECT_EQ(sim::readSession(std::string(), session, error), sim::SessionRead::notAFile);
  EXPECT_EQ(error.rfind("corvane-sim: cannot open '': ", 0), 0u) << error;
}

}  // namespace

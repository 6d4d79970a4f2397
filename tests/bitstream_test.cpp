// The simulated host's bit stream must read a payload as the network library does, or the intake's
// tests would pass on bytes the game never sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "host.h"
#include "protocol.h"

namespace {

constexpr uint8_t untouched = 0xEE;  // what an output byte holds until a read writes it
constexpr int outputRoom = 8;        // more than any read here, so a write past its bytes shows

struct Read {
  int bits;
  bool alignRight;
  bool succeeds;
  std::vector<uint8_t> expected;  // the bytes written; nothing when the read fails
};

struct ReadCase {
  const char* what;
  std::vector<uint8_t> payload;
  int bitLength;
  std::vector<Read> reads;  // in order, on one stream
};

// Without right alignment only the high bits of a final partial byte are defined: the library leaves
// the bits that follow in the stream below them, and nothing of ours reads them.
uint8_t definedBits(const Read& read, std::size_t byte) {
  const int bitsHere = read.bits - int(byte) * 8;
  if (read.alignRight || bitsHere >= 8) return 0xFF;
  return uint8_t(0xFF << (8 - bitsHere));
}

std::string hexBytes(const uint8_t* bytes, std::size_t size) {
  std::string hex;
  char byte[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x ", bytes[i]);
    hex += byte;
  }
  return hex;
}

// Killer 258, victim 513, reason 47.
const std::vector<uint8_t> deathExample(deathMessageExample.begin(), deathMessageExample.end());
constexpr int idBits = deathMessageFieldBits[deathKiller];
constexpr int reasonBits = deathMessageFieldBits[deathReason];

// 0xB4 0x5A 0xF0 is 10110100 01011010 11110000.
const ReadCase readCases[] = {
    {"whole bytes in order", {0xB4, 0x5A}, 16, {{8, true, true, {0xB4}}, {8, true, true, {0x5A}}}},
    {"one read of two bytes", {0xB4, 0x5A}, 16, {{16, true, true, {0xB4, 0x5A}}}},
    {"most significant bit first",
     {0xB4},
     8,
     {{1, true, true, {0x01}}, {1, true, true, {0x00}}, {2, true, true, {0x03}}, {4, true, true, {0x04}}}},
    {"right alignment fills the low bits", {0xB4}, 8, {{3, true, true, {0x05}}, {5, true, true, {0x14}}}},
    {"no alignment fills the high bits", {0xB4}, 8, {{3, false, true, {0xA0}}, {5, false, true, {0xA0}}}},
    {"partial byte after a whole one",
     {0xB4, 0x5A},
     16,
     {{12, true, true, {0xB4, 0x05}}, {4, true, true, {0x0A}}}},
    {"partial byte after a whole one, no alignment", {0xB4, 0x5A}, 16, {{12, false, true, {0xB4, 0x50}}}},
    {"reads straddle the byte boundaries",
     {0xB4, 0x5A, 0xF0},
     24,
     {{3, true, true, {0x05}}, {16, true, true, {0xA2, 0xD7}}, {5, true, true, {0x10}}}},
    {"an odd offset, whole bytes", {0xB4, 0x5A}, 16, {{4, true, true, {0x0B}}, {8, true, true, {0x45}}}},
    {"the last bit", {0xB4}, 8, {{7, true, true, {0x5A}}, {1, true, true, {0x00}}, {1, true, false, {}}}},
    {"too long fails, then what remains still reads",
     {0xB4, 0x5A},
     16,
     {{17, true, false, {}}, {16, true, true, {0xB4, 0x5A}}, {1, true, false, {}}}},
    {"too long at an odd offset fails and does not move on",
     {0xB4, 0x5A},
     16,
     {{5, true, true, {0x16}}, {12, true, false, {}}, {8, true, true, {0x8B}}, {3, true, true, {0x02}}}},
    {"the bit length, not the bytes, bounds the stream",
     {0xB4, 0x5A},
     12,
     {{16, true, false, {}}, {13, true, false, {}}, {12, true, true, {0xB4, 0x05}}, {1, false, false, {}}}},
    {"an empty stream", {0x00}, 0, {{1, true, false, {}}, {8, false, false, {}}}},
    {"no bits asked", {0xB4}, 8, {{0, true, false, {}}, {8, true, true, {0xB4}}}},
    {"a short death message",
     deathExample,
     deathMessageBits - 1,
     {{idBits, true, true, {0x02, 0x01}},
      {idBits, true, true, {0x01, 0x02}},
      {reasonBits, true, false, {}},
      {reasonBits - 1, true, true, {0x17}}}},
};

TEST(BitStreamTest, ReadsBitsAsTheNetworkLibrary) {
  for (const ReadCase& c : readCases) {
    SCOPED_TRACE(c.what);
    BitStream stream(c.payload.data(), c.bitLength);
    for (std::size_t n = 0; n < c.reads.size(); ++n) {
      const Read& read = c.reads[n];
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(read.bits) + " bits");
      uint8_t output[outputRoom];
      std::fill(std::begin(output), std::end(output), untouched);

      EXPECT_EQ(read.succeeds, stream.ReadBits(output, read.bits, read.alignRight));

      std::vector<uint8_t> written(read.expected);
      written.resize(outputRoom, untouched);
      for (std::size_t byte = 0; byte < read.expected.size(); ++byte) {
        const uint8_t mask = definedBits(read, byte);
        output[byte] &= mask;
        written[byte] &= mask;
      }
      EXPECT_EQ(hexBytes(written.data(), outputRoom), hexBytes(output, outputRoom));
    }
  }
}

TEST(BitStreamTest, ResetStartsAgainAtTheFirstBit) {
  const uint8_t payload[] = {0xB4, 0x5A};
  BitStream stream(payload, 16);
  uint8_t output[2] = {};
  ASSERT_TRUE(stream.ReadBits(output, 3, true));
  ASSERT_TRUE(stream.ReadBits(output, 13, true));
  ASSERT_FALSE(stream.ReadBits(output, 1, true));

  stream.ResetReadPointer();

  ASSERT_TRUE(stream.ReadBits(output, 16, true));
  EXPECT_EQ(0xB4, output[0]);
  EXPECT_EQ(0x5A, output[1]);

  stream.ResetReadPointer();
  ASSERT_TRUE(stream.ReadBits(output, 4, true));
  EXPECT_EQ(0x0B, output[0]);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the death message's IDs arrive low byte first");

// The bytes the network library writes for a death message read back as its fields, each ID's low byte
// first.
TEST(BitStreamTest, DeathMessagePayloadReadsAsItsFields) {
  BitStream stream(deathExample.data(), deathMessageBits);
  uint16_t killer = 0, victim = 0;
  uint8_t reason = 0;

  ASSERT_TRUE(stream.ReadBits(reinterpret_cast<unsigned char*>(&killer), idBits, true));
  ASSERT_TRUE(stream.ReadBits(reinterpret_cast<unsigned char*>(&victim), idBits, true));
  ASSERT_TRUE(stream.ReadBits(&reason, reasonBits, true));

  EXPECT_EQ(258, killer);
  EXPECT_EQ(513, victim);
  EXPECT_EQ(47, reason);
  EXPECT_FALSE(stream.ReadBits(&reason, 1, true));
  EXPECT_EQ(47, reason);
}

}  // namespace

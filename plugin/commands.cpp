// The commands that switch counting and report the local player's own counts.
#include <cstdio>

#include "corvane.h"
#include "cp1251.h"

namespace {

constexpr auto countingOffText = cp1251::fromUtf8("Подсчёт выключен");
constexpr auto countingOnText = cp1251::fromUtf8("Подсчёт включён");
constexpr auto myKillsFormat = cp1251::fromUtf8("Сделано киллов - %i");
constexpr auto myDeathsFormat = cp1251::fromUtf8("Смертей - %i");
static_assert(countingOffText.size == 16 && countingOnText.size == 15, "counting notices");
static_assert(myKillsFormat.size == 19 && myDeathsFormat.size == 12, "count formats");

// Room for the longest answer, an eleven-character count, with margin.
constexpr int noticeSize = 52;

void printCount(const char* format, int32_t count) {
  char notice[noticeSize];
  std::snprintf(notice, sizeof notice, format, count);
  hostAddChatLine(noticeColor, notice);
}

}  // namespace

void CORVANE_HOST_CALLBACK cmdToggleCounting(std::string) {
  // Any value but 1 counts as off: the holds of the intake and of a board build use 0 too.
  const bool switchingOff = countingOn == 1;
  countingOn = switchingOff ? 0 : 1;
  hostAddChatLine(noticeColor, switchingOff ? countingOffText.c_str() : countingOnText.c_str());
}

void CORVANE_HOST_CALLBACK cmdMyKills(std::string) { printCount(myKillsFormat.c_str(), localKills); }

void CORVANE_HOST_CALLBACK cmdMyDeaths(std::string) { printCount(myDeathsFormat.c_str(), localDeaths); }

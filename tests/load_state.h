// The white-box tests share the plug-in's tables; each test starts from what they hold at load.
#pragma once

#include "corvane.h"
#include "simhost.h"

inline void restoreLoadState() {
  killBook = TallyBook{};
  deathBook = TallyBook{};
  localKills = 0;
  localDeaths = 0;
  countingOn = 1;
  killBoard = Board{};
  deathBoard = Board{};
  simhost::reset();
}

// A stand-in put in an entry of the simulated host's table of system calls for as long as it lives,
// the system's own put back after, whatever the test does in between.
#pragma once

#include "system_calls.h"

template <typename Call>
class StandIn {
 public:
  StandIn(Call& entry, Call standIn) : entry(entry), system(entry) { entry = standIn; }
  ~StandIn() { entry = system; }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

 private:
  Call& entry;
  const Call system;
};

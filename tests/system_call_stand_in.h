// A stand-in put in an entry of a table of system calls (the simulated host's, the player's console
// reader's) for as long as it lives, the system's own put back after, whatever the test does in
// between; and the stand-ins that more than one test puts there.
#pragma once

#include <pthread.h>

#include <cerrno>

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

// pthread_create as a system out of threads answers.
inline int refuseThread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

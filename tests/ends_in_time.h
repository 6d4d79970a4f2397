// A step that must end, run where a wait for good is seen: past a time that only such a wait takes,
// the program says what waits and ends, failing, instead of leaving the test runner waiting for it.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

template <typename Step>
void endsWithinTenSeconds(const char* what, Step step) {
  std::future<void> done = std::async(std::launch::async, step);
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    std::fprintf(stderr, "%s waits for good\n", what);
    std::_Exit(1);
  }
  done.get();
}

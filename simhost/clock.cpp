// The host's clock, and the platform calls the plug-in makes (Sleep and the runtime's thread start and
// end), all on a simulated clock: a session then runs the same way every time, on every platform.
// Off Windows the plug-in links against them by their system names; on Windows the host's loader
// points the module's imports of the system's at them (module.cpp).
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

#include "host.h"
#include "simhost.h"
#include "simhost_internal.h"
#include "system_calls.h"

namespace {

// A thread started through _beginthread. Running means neither sleeping nor ended: the clock and the
// thread's starter wait until it is no longer running, so at most one such thread runs at a time.
struct SimThread {
  enum class State { running, sleeping, ended } state = State::running;
  uint64_t wakeAt = 0;
  uint64_t sleepOrder = 0;  // equal wake times wake in the order the threads went to sleep
  void (*routine)(void*) = nullptr;
  void* argument = nullptr;
  std::condition_variable wake;
  pthread_t handle{};
};

std::mutex clockLock;
std::condition_variable settled;  // a thread stopped running
// The clock's reading, as at load and after each reset: reset puts a fresh one in its place.
struct Reading {
  uint64_t now = 0;
  uint64_t sleeps = 0;  // how many times a thread went to sleep, for the order of equal wake times
};
Reading reading;
std::list<SimThread> threads;  // a list: its elements never move
thread_local SimThread* self = nullptr;

void waitUntilNotRunning(std::unique_lock<std::mutex>& lock, SimThread& thread) {
  settled.wait(lock, [&] { return thread.state != SimThread::State::running; });
}

void markEnded() {
  std::lock_guard<std::mutex> guard(clockLock);
  self->state = SimThread::State::ended;
  settled.notify_all();
}

// The thread counts as ended only once its routine's frames are gone, whether it returned or left
// through _endthread: until then it may still run the module's code, which must stay loaded.
struct EndsWithFrame {
  ~EndsWithFrame() { markEnded(); }
};

extern "C" void* threadStart(void* opaque) {
  self = static_cast<SimThread*>(opaque);
  EndsWithFrame ending;
  self->routine(self->argument);
  return nullptr;
}

// The plug-in's threads take no signals, from their first instruction on: a signal sent to the
// program (a resize, Ctrl-C) goes to the session's own thread, which may be holding it back until it
// waits for it, and not to a thread that would run a handler meant for the session's.
int startWithoutSignals(pthread_t& handle, const pthread_attr_t& attributes, SimThread& thread) {
#if defined(_WIN32)
  return simhost::systemCalls().pthread_create(&handle, &attributes, threadStart, &thread);
#else
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int failed = simhost::systemCalls().pthread_create(&handle, &attributes, threadStart, &thread);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return failed;
#endif
}

SimThread* nextSleeper(uint64_t until) {
  SimThread* next = nullptr;
  for (SimThread& thread : threads)
    if (thread.state == SimThread::State::sleeping && thread.wakeAt <= until &&
        (next == nullptr || thread.wakeAt < next->wakeAt ||
         (thread.wakeAt == next->wakeAt && thread.sleepOrder < next->sleepOrder)))
      next = &thread;
  return next;
}

}  // namespace

namespace simhost {

void resetClock() {
  std::lock_guard<std::mutex> guard(clockLock);
  reading = Reading();
}

uint32_t clockNow() {
  std::lock_guard<std::mutex> guard(clockLock);
  return uint32_t(reading.now);
}

void advanceClock(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(clockLock);
  const uint64_t until = reading.now + milliseconds;
  while (SimThread* next = nextSleeper(until)) {
    reading.now = next->wakeAt;
    next->state = SimThread::State::running;
    next->wake.notify_one();
    waitUntilNotRunning(lock, *next);
  }
  reading.now = until;
}

void runOutSleepers() {
  for (;;) {
    uint64_t latest = 0;
    bool anySleeping = false;
    {
      std::lock_guard<std::mutex> guard(clockLock);
      for (const SimThread& thread : threads)
        if (thread.state == SimThread::State::sleeping) {
          anySleeping = true;
          if (thread.wakeAt > latest) latest = thread.wakeAt;
        }
      if (!anySleeping) break;
      latest -= reading.now;
    }
    advanceClock(uint32_t(latest));
  }
  // Every thread has ended; each is waited for until it is gone, so that none is still on its way out
  // when the module is unloaded or the process ends (under Wine, a process that ends while one of its
  // threads is still exiting can be killed).
  std::list<SimThread> ended;
  {
    std::lock_guard<std::mutex> guard(clockLock);
    ended.splice(ended.end(), threads);
  }
  for (SimThread& thread : ended) pthread_join(thread.handle, nullptr);
}

void WINAPI sleepOnClock(DWORD milliseconds) {
  // A thread the host did not start through us (the session's own) just moves the clock on.
  if (self == nullptr) return simhost::advanceClock(milliseconds);
  std::unique_lock<std::mutex> lock(clockLock);
  self->wakeAt = reading.now + milliseconds;
  self->sleepOrder = reading.sleeps++;
  self->state = SimThread::State::sleeping;
  settled.notify_all();
  self->wake.wait(lock, [] { return self->state == SimThread::State::running; });
}

uintptr_t __cdecl beginThreadOnClock(void(__cdecl* routine)(void*), unsigned stackSize, void* argument) {
  std::unique_lock<std::mutex> lock(clockLock);
  SimThread& thread = threads.emplace_back();
  thread.routine = routine;
  thread.argument = argument;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stackSize != 0) pthread_attr_setstacksize(&attributes, stackSize);
  const int failed = startWithoutSignals(thread.handle, attributes, thread);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    threads.pop_back();
    return uintptr_t(-1);
  }
  // This also keeps clear of Wine's fault at process end, which kills a process whose thread is still
  // being set up: from here on the new thread runs our code.
  waitUntilNotRunning(lock, thread);
  return uintptr_t(thread.handle);
}

void __cdecl endThreadOnClock() {
#if defined(_WIN32)
  // mingw's pthread_exit leaves by a long jump, which runs no destructors: the end is marked here, and
  // no code of the module runs on this thread after it.
  markEnded();
  pthread_exit(nullptr);
  __builtin_unreachable();  // mingw does not declare it noreturn
#else
  // Unwinds the thread's frames, the routine's first; the end is marked once they are gone.
  pthread_exit(nullptr);
#endif
}

}  // namespace simhost

#if !defined(_WIN32)
void Sleep(DWORD milliseconds) { simhost::sleepOnClock(milliseconds); }

uintptr_t _beginthread(void(__cdecl* routine)(void*), unsigned stackSize, void* argument) {
  return simhost::beginThreadOnClock(routine, stackSize, argument);
}

void _endthread() { simhost::endThreadOnClock(); }
#endif

#include "heap_record.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Atomic: the plug-in's threads may ask for blocks while a test keeps a record.
std::atomic<bool> recording{false};
std::atomic<std::size_t> largestBlock{0};

void note(std::size_t size) {
  if (!recording.load(std::memory_order_relaxed)) return;
  std::size_t seen = largestBlock.load(std::memory_order_relaxed);
  while (size > seen && !largestBlock.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
}  // namespace

HeapRecord::HeapRecord() {
  largestBlock = 0;
  recording = true;
}

HeapRecord::~HeapRecord() { recording = false; }

std::size_t HeapRecord::takeLargestBlock() { return largestBlock.exchange(0); }

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANE_SANITIZER_OWNS_OPERATOR_NEW 1
#endif
#endif

#if defined(CORVANE_SANITIZER_OWNS_OPERATOR_NEW)
// ThreadSanitizer's runtime defines operator new itself, and a second definition does not link; its
// allocator tells of every block through a hook instead, operator new's among them.
#include <sanitizer/allocator_interface.h>

namespace {
void noteBlock(const volatile void*, std::size_t size) { note(size); }
void noteFreed(const volatile void*) {}
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(noteBlock, noteFreed);
}  // namespace
#else
// The library's other forms, for arrays and without exceptions, go through these.
void* operator new(std::size_t size) {
  note(size);
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

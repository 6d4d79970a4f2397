// The room a test's code takes on the heap, seen from outside that code: while a record is open, the
// player's tests' own operator new (heap_record.cpp) keeps the largest block asked for. A test of how
// much room a session's text takes reads it here rather than from the text's private fields.
#pragma once

#include <cstddef>

class HeapRecord {
 public:
  HeapRecord();  // opens the record; one at a time
  ~HeapRecord();
  HeapRecord(const HeapRecord&) = delete;
  HeapRecord& operator=(const HeapRecord&) = delete;

  // The largest block asked for since the record opened or since the last call; 0 when there was none.
  std::size_t takeLargestBlock();
};

/*
 * Tests for folders and opens files as binary, by wide-character calls on Windows and the standard
 * library elsewhere.
 */
#include "files.h"

#if defined(_WIN32)
#include <windows.h>

#include "system_names.h"
#else
#include <filesystem>
#include <system_error>
#endif

namespace sim {

bool isFolder(const std::string& path) {
#if defined(_WIN32)
  const DWORD attributes = GetFileAttributesW(simhost::filePath(path).c_str());
  // The failure value has every bit set, the directory bit too, so it must be ruled out.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
  // Given an error code to fill, is_directory returns false on failure instead of throwing.
  std::error_code cannotTell;
  return std::filesystem::is_directory(path, cannotTell);
#endif
}

std::FILE* openToRead(const std::string& path) {
#if defined(_WIN32)
  return _wfopen(simhost::filePath(path).c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace sim

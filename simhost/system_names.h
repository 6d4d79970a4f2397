// Names as Windows takes them. Inside, a name is UTF-8 text, as on every other system; at each call
// into the system it is handed over in UTF-16, the system's own form, so that a name of any letters
// arrives whole: the ANSI functions would turn each letter outside the ANSI code page into "?".
#pragma once

#if defined(_WIN32)

#include <windows.h>

#include <cstddef>
#include <string>

#include "system_calls.h"

namespace simhost {

inline std::wstring utf16(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], length);
  return wide;
}

inline std::string utf8(const wchar_t* text, std::size_t length) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
  std::string narrow(std::size_t(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, int(length), &narrow[0], bytes, nullptr, nullptr);
  return narrow;
}

inline std::string utf8(const std::wstring& text) { return utf8(text.data(), text.size()); }

// `path` in full, as the system completes a relative one; `path` itself when it cannot.
inline std::wstring fullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = systemCalls().GetFullPathNameW(path.c_str(), DWORD(full.size()), &full[0], nullptr);
    if (length == 0) return path;
    const bool fits = length < full.size();
    full.resize(length);  // what it holds, or the room it needs
    if (fits) return full;
  }
}

// `path` for the file functions (CreateFile, _wfopen), which take a full path of MAX_PATH letters or
// more only after "\\?\", the prefix that hands it to the file system as it is.
inline std::wstring filePath(const std::string& path) {
  const std::wstring given = utf16(path);
  const std::wstring full = fullPath(given);
  if (full.size() < MAX_PATH || full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0)
    return given;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

}  // namespace simhost

#endif

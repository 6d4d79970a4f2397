// Opening files by their UTF-8 names: on Windows through the system's UTF-16 functions, which take a
// name of any letters and any length, as every other system takes the bytes of the name.
#pragma once

#include <cstdio>
#include <string>

namespace sim {

// Whether `path` names a folder; false when it names none or when that cannot be told.
bool isFolder(const std::string& path);
// `path` opened to read its bytes as they are; nullptr, with errno saying why, when it cannot be.
std::FILE* openToRead(const std::string& path);

}  // namespace sim

// How a table-driven test shows its row's text: printable ASCII as it is, every other byte as \xNN, so
// that GoogleTest's listing and its failure messages stay on one line and send no control byte.
#pragma once

#include <cstddef>
#include <string>

#include "text.h"

inline std::string printableBytes(const std::string& text) {
  std::string shown = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte == '"' || byte == '\\') {
      shown += '\\';
      shown += text[at];
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += text[at];
    } else {
      sim::appendEscapedBytes(shown, text, at, 1);
    }
  }
  return shown + "\"";
}

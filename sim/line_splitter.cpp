#include "line_splitter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sim {

namespace {

constexpr std::size_t kibibyte = std::size_t(1) << 10;
constexpr std::size_t mebibyte = std::size_t(1) << 20;

// Where `byte` first stands among the `size` bytes, or `size` when it is not there.
std::size_t offsetOf(const char* bytes, std::size_t size, char byte) {
  const void* const found = std::memchr(bytes, byte, size);
  return found != nullptr ? std::size_t(static_cast<const char*>(found) - bytes) : size;
}

// UTF-16's byte order mark, as Notepad starts a file saved as "Unicode", little or big endian. Neither
// byte is ever UTF-8, and the NUL bytes of its text would hide what the file is.
bool startsUtf16(char first, char second) {
  const auto a = static_cast<unsigned char>(first), b = static_cast<unsigned char>(second);
  return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
}

std::string lineTooLong(std::size_t lineBytes) {
  return "the line is longer than " + sizeInMessage(lineBytes) + ", the most a line may hold";
}

}  // namespace

std::string sizeInMessage(std::size_t bytes) {
  const std::string exact = std::to_string(bytes) + " bytes";
  if (bytes >= mebibyte && bytes % mebibyte == 0)
    return std::to_string(bytes / mebibyte) + " MiB (" + exact + ")";
  if (bytes >= kibibyte && bytes % kibibyte == 0)
    return std::to_string(bytes / kibibyte) + " KiB (" + exact + ")";
  return exact;
}

std::string errorInLine(const std::string& sourceName, int line, const std::string& message) {
  return sourceName + ":" + std::to_string(line) + ": " + message;
}

LineSplitter::LineSplitter(std::string sourceName, Reading reading, std::size_t lineBytes)
    : sourceName(std::move(sourceName)), reading(reading), lineBytes(lineBytes) {
  current.number = 1;
}

std::size_t LineSplitter::take(const char* bytes, std::size_t size) {
  if (stop) return 0;
  startLineIfEnded();
  const std::size_t piece = offsetOf(bytes, size, '\n');
  const std::size_t taken = takeBytes(bytes, piece, true);
  if (whole) return taken;  // refused at its last byte, and the reading has stopped
  if (piece == size) return size;
  endLine();
  return piece + 1;
}

void LineSplitter::finish() {
  if (stop) return;
  inputEnded = true;
  startLineIfEnded();
  if (bytesRead > 0) endLine();
}

void LineSplitter::takeLine(const std::string& bytes) {
  if (stop) return;
  startLineIfEnded();
  takeBytes(bytes.data(), bytes.size(), false);
  if (!whole) endLine();
}

void LineSplitter::startLineIfEnded() {
  if (!whole) return;
  whole = false;
  ++current.number;
  current.text.clear();
  current.error.clear();
  bytesRead = 0;
  fault = Fault::none;
}

std::size_t LineSplitter::takeBytes(const char* bytes, std::size_t size, bool streamed) {
  std::size_t at = 0;
  while (at < size && !whole) {
    // Bytes that need only be counted and kept go in one run, up to a NUL, a carriage return or the
    // bound; the others one at a time.
    if (fault == Fault::none && !atMarkPlace(streamed) && !returnWaits()) {
      std::size_t run = std::min(size - at, bytesAllowed() - bytesRead);
      run = offsetOf(bytes + at, run, '\0');
      run = offsetOf(bytes + at, run, '\r');
      current.text.append(bytes + at, run);
      bytesRead += run;
      at += run;
      if (at == size) break;
    }
    takeByte(bytes[at++], streamed);
  }
  return at;
}

void LineSplitter::takeByte(char byte, bool streamed) {
  if (fault == Fault::none && returnWaits()) {
    noteFault(Fault::carriageReturn);  // no line end after all
    if (whole) return;
  }
  if (atMarkPlace(streamed) && markBytes == bytesRead && byte == byteOrderMark[bytesRead]) ++markBytes;
  ++bytesRead;
  if (atMarkPlace(streamed) && bytesRead == 2 && fault == Fault::none && startsUtf16(current.text[0], byte))
    noteFault(Fault::utf16);
  if (byte == '\0') noteFault(Fault::nul);
  // A line that its source ended has no line end that a carriage return could be part of.
  if (byte == '\r' && !streamed) noteFault(Fault::carriageReturn);
  if (pastBound()) noteFault(Fault::pastBound);
  if (fault == Fault::none) current.text += byte;
}

bool LineSplitter::atMarkPlace(bool streamed) const {
  return streamed && current.number == 1 && bytesRead < byteOrderMark.size();
}

bool LineSplitter::returnWaits() const { return !current.text.empty() && current.text.back() == '\r'; }

std::size_t LineSplitter::bytesAllowed() const {
  return lineBytes + (current.number == 1 && startedWithByteOrderMark() ? byteOrderMark.size() : 0);
}

bool LineSplitter::endsReading(Fault kind) const {
  switch (reading) {
    case Reading::script:
      return true;
    case Reading::program:
      return kind != Fault::carriageReturn;
    case Reading::person:
      return false;
  }
  return true;
}

void LineSplitter::noteFault(Fault kind) {
  if (whole) return;
  // The line's first fault is said, unless a later one ends the reading and it does not: then the
  // reading stops for the later one, and says so.
  if (fault == Fault::none || (endsReading(kind) && !endsReading(fault))) fault = kind;
  if (!endsReading(fault)) return;  // said at the line's end
  // Read on to the first line's end, or to its bound, which ends it here.
  if (fault == Fault::carriageReturn && current.number == 1 && !pastBound()) return;
  refuseLine();
}

void LineSplitter::endLine() {
  if (fault != Fault::none) return refuseLine();
  // A carriage return just before the line feed or the input's end is part of the line end.
  if (returnWaits()) current.text.pop_back();
  if (current.number == 1 && startedWithByteOrderMark()) current.text.erase(0, byteOrderMark.size());
  whole = true;
}

// No player can type a carriage return, and a file whose lines end in a carriage return alone holds no
// line feed: only how the first line ends tells that file from a stray carriage return, as the message
// says when the line has ended.
//   line    how it ended                              message
//   first   a line feed, or its source, within bound  the carriage return
//   first   the input's end, or past its bound        the carriage return, and how lines end
//   later   any way                                   the carriage return
std::string LineSplitter::carriageReturnMessage() const {
  const std::string message = "the line holds a carriage return (\\x0D) before its end";
  if (current.number != 1 || !(inputEnded || pastBound())) return message;
  return message +
         ", and no line feed ends the line: lines end in a line feed, not in a carriage return alone";
}

void LineSplitter::refuseLine() {
  std::string message;
  switch (fault) {
    case Fault::nul:
      message = "the line holds a NUL byte";
      break;
    case Fault::utf16:
      message = "the file is UTF-16; a session is UTF-8";
      break;
    case Fault::carriageReturn:
      message = carriageReturnMessage();
      break;
    case Fault::pastBound:
      message = lineTooLong(lineBytes);
      break;
    case Fault::none:
      break;
  }
  current.error = errorInLine(sourceName, current.number, message);
  current.text.clear();
  whole = true;
  stop = endsReading(fault);
}

}  // namespace sim

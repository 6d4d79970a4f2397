// What the session player asks of the system and sets in it: the standard streams, the console and
// files by their names. Each build compiles one of its two sources, platform_posix.cpp or
// platform_windows.cpp; the rest of the player asks here and never the system itself.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace sim {

// Readies the standard streams, before a byte of them is read or written: the same bytes in and out on
// every system, and at the console UTF-8 both ways while the program runs, the console's own settings
// given back however it ends. A write to a reader that has gone ends the program as it ends any program
// in a pipeline, where the system has the signal for it.
void prepareStandardStreams();

// Writes `message` on standard error whole and at once, as every message of the program is written, so
// that it is out in its place among the output before the program goes on.
void sayOnStandardError(const std::string& message);

// Whether the stream is a terminal a person reads or types at. On Windows only the console counts: the
// C runtime's _isatty also says yes for the NUL device.
bool isTerminal(std::FILE* stream);

// The colours standard output's terminal shows by its type, for ColorFacts::typeColors (color.h):
// terminfo's `colors` for the type TERM names, 0 for a type it knows without colours, -1 for one it
// does not know or no type at all. Windows has no terminfo: there the console is the type, with
// directColors once it took the escape codes (since Windows 10), else -1, as it shows them as text.
int terminalTypeColors();

// The error number of a write to a stream that has just failed, on the thread that wrote: EPIPE when
// the reader of a pipe has gone, on Windows too.
int failedWriteError();

// Whether `path` names a folder; false when it names none or when that cannot be told.
bool isFolder(const std::string& path);
// `path`, a UTF-8 name of any letters and any length, opened to read its bytes as they are; nullptr,
// with errno saying why, when it cannot be.
std::FILE* openToRead(const std::string& path);

// Reads the next bytes of standard input, at most `size`, as the system hands them over: what a pipe
// holds, a line as a terminal gives it. How many; 0 at the end of the input, and at every read after
// it; -1, with errno saying why, when it cannot be read. The Windows console is read in UTF-16 and
// handed on in UTF-8, and its end is Ctrl-Z alone on its line, then Enter; a terminal elsewhere ends
// the input itself, at Ctrl-D.
std::ptrdiff_t readStandardInput(char* buffer, std::size_t size);

// Reads a source's next bytes into `piece`, as readStandardInput reads standard input.
using ReadPiece = std::function<std::ptrdiff_t(char* piece, std::size_t size)>;
// `file`, opened by openToRead, read as readStandardInput reads the console, when it is the Windows
// console, which a name such as CON or CONIN$ opens: a file's reads would take what is typed there in
// the console's code page, and not end at Ctrl-Z and Enter. Empty for any other file, and on other
// systems, where a terminal opened by its name is read as any file and ends its input itself.
ReadPiece consoleReaderOf(std::FILE* file);
// The keys that end what is typed at the terminal, as live play's help says them.
const char* howToEndAtTheTerminal();

}  // namespace sim

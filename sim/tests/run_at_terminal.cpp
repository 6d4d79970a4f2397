// Runs a program with its standard output at a pseudo-terminal, as a person at a terminal runs it,
// and copies what it writes there to our own standard output, byte for byte (the terminal is raw, so
// it adds no carriage returns). Standard input and error stay ours. Exits with the program's status,
// or 128 + the signal that ended it.
//   run_at_terminal PROGRAM [ARGUMENT...]
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: run_at_terminal PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const int ourInput = dup(STDIN_FILENO);
  const int ourError = dup(STDERR_FILENO);
  termios raw{};
  cfmakeraw(&raw);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, &raw, nullptr);
  if (child < 0) {
    std::perror("run_at_terminal: forkpty");
    return 2;
  }
  if (child == 0) {
    dup2(ourInput, STDIN_FILENO);
    dup2(ourError, STDERR_FILENO);
    execvp(argv[1], argv + 1);
    std::perror("run_at_terminal: cannot run the program");
    _exit(127);
  }
  close(ourInput);
  close(ourError);
  // Once the program and its children have closed the terminal, reading it fails with EIO.
  char piece[4096];
  for (;;) {
    const ssize_t got = read(terminal, piece, sizeof piece);
    if (got > 0) {
      std::fwrite(piece, 1, std::size_t(got), stdout);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Plays the caller's side of the command block for tests:
//
//   blockcaller [--token=TEXT] <engine-path> <command line...>
//
// Creates a command block holding the command line (the arguments joined
// with single blanks, taken as they stand), starts the engine with the single
// argument "Adr=<descriptor of the block>" (or "Adr=TEXT" with --token, to
// pass a token that names no usable block), waits for it, prints the block's
// final text and a newline, and exits with the engine's return code.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform.h"

namespace {
constexpr std::size_t BLOCKSIZE = 512;  // room for any end message and the failure text
}

int main(int argc, char** argv) {
  int i = 1;
  std::string token;
  bool ownToken = false;
  if (i < argc && std::strncmp(argv[i], "--token=", 8) == 0) {
    token = argv[i] + 8;
    ownToken = true;
    ++i;
  }
  if (i >= argc) {
    std::fputs("usage: blockcaller [--token=TEXT] ENGINE COMMAND-LINE...\n", stderr);
    return 2;
  }
  const std::string engine = argv[i++];
  std::string line;
  for (; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += argv[i];
  }
  auto block = kvex::CmdBlock::Create(std::max(BLOCKSIZE, line.size() + 1), line);
  if (!block) {
    std::perror("blockcaller: cannot create the command block");
    return 2;
  }
  if (!ownToken) token = std::to_string(block->Fd());
  const std::string arg = "Adr=" + token;

  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("blockcaller: fork");
    return 2;
  }
  if (pid == 0) {
    std::vector<char*> av{const_cast<char*>(engine.c_str()), const_cast<char*>(arg.c_str()),
                          nullptr};
    execv(engine.c_str(), av.data());
    std::perror("blockcaller: cannot start the engine");
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("blockcaller: waitpid");
      return 2;
    }
  }
  std::printf("%s\n", block->Text().c_str());
  std::fflush(stdout);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 2;
}

// A listing that stops taking bytes after its first blocks: the buffered
// writer still reports the failure, on the listing path and on the update
// deck's raw path alike, with the listing's return code.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Driver.h"
#include "kvexeng.h"

namespace {

constexpr rlim_t kFileLimit = 200000;  // bytes the listing may grow to

std::string TempName(const char* tag) {
  std::string tpl =
      (std::filesystem::temp_directory_path() / (std::string("kvex_full_") + tag + "_XXXXXX")).string();
  const int fd = mkstemp(tpl.data());
  if (fd >= 0) close(fd);
  return tpl;
}

// Runs one comparison in a child whose files may not grow past kFileLimit;
// returns the child's exit code (the run's return code).
int RunLimited(const std::string& cmd) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    rlimit lim{kFileLimit, kFileLimit};
    setrlimit(RLIMIT_FSIZE, &lim);
    kvex::Run run;
    _exit(kvex::WINMAIN(run, cmd));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ListingFullLater, EveryListingTypeReportsTheLostWrite) {
  const std::string n = TempName("n"), o = TempName("o"), out = TempName("out");
  {
    std::ofstream nf(n, std::ios::binary), of(o, std::ios::binary);
    for (int i = 0; i < 20000; ++i) {
      nf << "new line " << i << " with some text\n";
      of << "old line " << i << " with other text\n";
    }
  }
  for (const char* type : {"revdel", "long", "chng"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(RunLimited(n + " " + o + " " + type + " ot=" + out), kvex::ERR_OUT_F_OPEN);
    std::ifstream f(out, std::ios::binary | std::ios::ate);
    EXPECT_LE(static_cast<rlim_t>(f.tellg()), kFileLimit);
  }
  // The same comparison without the limit completes: the listing is larger.
  kvex::Run run;
  EXPECT_EQ(kvex::WINMAIN(run, n + " " + o + " revdel ot=" + out), kvex::CMPOK);
  std::ifstream f(out, std::ios::binary | std::ios::ate);
  EXPECT_GT(static_cast<rlim_t>(f.tellg()), kFileLimit);
  std::remove(n.c_str());
  std::remove(o.c_str());
  std::remove(out.c_str());
}

}  // namespace

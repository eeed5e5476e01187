// The compare engine program. Started with "Adr=<descriptor>" it takes its
// command line out of the caller's command block and answers there; started
// with any other arguments it joins them into a command line, runs one
// comparison and prints what the block would have received.
#include <csignal>
#include <cstdio>
#include <string>

#include "kvexeng.h"

namespace {

constexpr const char* USAGE =
    "usage: kvexeng NEW OLD [chng|delta|long|ovsum|cntl|revdel|nolst] [ot=LISTING] [OPTION...] "
    "compares the text file NEW with OLD line by line and writes the differences to the listing "
    "file LISTING (Korvex.Del in the current directory by default). Options: ieof xdpl rovr "
    "icas mx80 noss lorl apnd fmvl subc=\"c\" xtab=N, and one of ddlc dvbc dvfs dvfc dcpp "
    "dblk dsem drem dpds to leave comments or blank lines out of the comparison. Names that "
    "hold blanks are quoted automatically. The end message is printed on standard output; the "
    "exit code is 0 for a completed run, 8 or 16 when the old or new file cannot be read, 24 "
    "when the listing cannot be written, 32 when memory is short.\n";

bool StartsNoCase(const std::string& s, const char* key) {
  for (std::size_t i = 0; key[i] != '\0'; ++i) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != key[i]) return false;
  }
  return true;
}

std::string Quoted(const std::string& s) {
  if (!s.empty() && s[0] == '"') return s;  // already quoted by the caller
  return "\"" + s + "\"";
}

// Argument i as it goes into the command line. Names that hold a blank are
// quoted: the two file names as a whole, a listing name in the value of
// "ot=" only; any other argument, "subc=" included, is taken as it stands.
std::string JoinArg(const std::string& a, int i) {
  if (a.find(' ') == std::string::npos) return a;
  if (i <= 2) return Quoted(a);
  if (StartsNoCase(a, "ot=")) return a.substr(0, 3) + Quoted(a.substr(3));
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += JoinArg(argv[i], i);
  }
  if (line.empty()) {
    std::fputs(USAGE, stderr);
    return kvex::ERR_EMPTY_CMDLN;
  }
  // A listing written into a pipe whose reader has gone is a write error of
  // the listing, reported like any other, not a silent end of the program.
  std::signal(SIGPIPE, SIG_IGN);
  kvex::Run run;
  const int rc = kvex::WINMAIN(run, line);
  if (!run.ErrText.empty()) std::fputs(run.ErrText.c_str(), stderr);
  if (run.glpComP == nullptr && rc != kvex::ERR_BLOCK) {
    std::fputs(run.DirectText.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
  return rc;
}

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
    "when the listing cannot be written, 32 when memory is short, 40 when \"adr=\" names no "
    "command block, 99 for an empty command line. See kvexeng(1) or kvexeng --help.\n";

constexpr const char* HELP =
    "Usage: kvexeng NEW OLD [TYPE] [ot=LISTING] [OPTION...]\n"
    "       kvexeng adr=FD\n"
    "Compares the text file NEW with the text file OLD line by line, blanks ignored, and writes\n"
    "a listing with 132 fixed columns (lines ended by CR LF) to LISTING, Korvex.Del by default.\n"
    "\n"
    "Listing types (the last one named wins):\n"
    "  chng     changes with six lines of context (the default)\n"
    "  long     every line            cntl     every line, as long\n"
    "  delta    changes only, with a count header per block\n"
    "  ovsum    the summary only      nolst    no listing file\n"
    "  revdel   an update deck that turns NEW back into OLD\n"
    "\n"
    "Options:\n"
    "  ot=NAME  listing file name     apnd     append to an existing listing\n"
    "  icas     ignore letter case    rovr     count reformatted lines as matched\n"
    "  lorl     list the old line under each reformatted line\n"
    "  fmvl     flag moved lines      xdpl     leave don't-process lines out of the listing\n"
    "  mx80     cut lines at 80       noss     no summary section\n"
    "  ieof     read EOF characters (26) as data\n"
    "  subc=\"c\" show control characters as c      xtab=N  expand tabs every N columns\n"
    "  pairs=NAME  also write the comparison as data to NAME: JSON Lines, a header, one\n"
    "           record for every line of both files, the totals (format kvex-pairs 1, see\n"
    "           kvexeng(1)); with nolst it is the only output\n"
    "\n"
    "Don't-process options (one at most): dblk blank lines, dsem ; lines, drem REM lines,\n"
    "  ddlc Delphi comments, dcpp C++ comments, dvbc Visual Basic comments, dvfs the form\n"
    "  section, dvfc the form section and comments, dpds comments and # lines.\n"
    "\n"
    "Keywords match in any case and as prefixes (icasrovr sets both). A name that holds blanks\n"
    "may be quoted. A file named --help is compared through a path such as ./--help.\n"
    "\n"
    "Exit status: 0 run completed (files equal or not), 8 old file cannot be opened, 16 new\n"
    "file cannot be opened, 24 listing cannot be opened or written, or names an input, 32 out\n"
    "of memory, 40 no usable command block after adr=, 99 empty command line.\n";

constexpr const char* VERSION = "kvexeng 1.2\n";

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
// "ot=" or "pairs=" only; any other argument, "subc=" included, is taken as
// it stands.
std::string JoinArg(const std::string& a, int i) {
  if (a.find(' ') == std::string::npos) return a;
  if (i <= 2) return Quoted(a);
  for (const std::string key : {"ot=", "pairs="})
    if (StartsNoCase(a, key.c_str())) return a.substr(0, key.size()) + Quoted(a.substr(key.size()));
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(HELP, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::fputs(VERSION, stdout);
    return 0;
  }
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

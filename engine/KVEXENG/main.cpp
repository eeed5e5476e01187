// The compare engine program. Started with "Adr=<descriptor>" it takes its
// command line out of the caller's command block and answers there; started
// with any other arguments it joins them into a command line, runs one
// comparison and prints what the block would have received.
#include <csignal>
#include <cstdio>
#include <string>

#include "AsciiCase.h"
#include "Driver.h"
#include "ShellArgs.h"
#include "ShellRun.h"
#include "kvexeng.h"

namespace {

constexpr const char* USAGE =
    "usage: kvexeng NEW OLD [chng|delta|long|ovsum|cntl|revdel|nolst] [ot=LISTING] [OPTION...] "
    "compares the text file NEW with OLD line by line and writes the differences to the listing "
    "file LISTING (Korvex.Del in the current directory by default). Options: ieof xdpl rovr "
    "icas mx80 noss lorl apnd fmvl subc=\"c\" xtab=N, and one of ddlc dvbc dvfs dvfc dcpp "
    "dblk dsem drem dpds to leave comments or blank lines out of the comparison. Names that "
    "hold blanks or double quotes are quoted automatically. The end message is printed on "
    "standard output, a file that cannot be opened on standard error; the "
    "exit code is 0 for a completed run, 8 or 16 when the old or new file cannot be read, 24 "
    "when the listing cannot be written, 32 when memory is short or the run fails unexpectedly, "
    "40 when \"adr=\" names no "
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
    "  section, dvfc the form section and comments, dpds comments and # lines;\n"
    "  string-aware: dpyt Python, dshl shell/Perl/Ruby/YAML/TOML/Make, dsql SQL, dlua Lua,\n"
    "  dxml HTML/XML, dcfm C/C++/Java/JS/C#/Go/Rust, dtex TeX/MATLAB/Erlang;\n"
    "  dauto the option of the new file's type (see kvexeng(1)).\n"
    "\n"
    "Keywords match in any case and as prefixes (icasrovr sets both). Names that hold blanks\n"
    "or double quotes are quoted automatically; a \"subc\" argument without its value is left\n"
    "out with a warning. A file named --help is compared through a path such as ./--help.\n"
    "A file that cannot be opened is named on standard error with the cause.\n"
    "\n"
    "Exit status: 0 run completed (files equal or not), 8 old file cannot be opened, 16 new\n"
    "file cannot be opened, 24 listing cannot be opened or written, or names an input, 32 out\n"
    "of memory or another unexpected failure of the run (the listing then ends with ERROR01),\n"
    "40 no usable command block after adr=, 99 empty command line.\n";

// "subc" and the three characters of its value, ="x".
constexpr std::size_t SUBCARGLEN = 7;

bool StartsNoCase(const std::string& s, const char* key) {
  for (std::size_t i = 0; key[i] != '\0'; ++i) {
    if (i >= s.size()) return false;
    if (kvex::AsciiLower(s[i]) != key[i]) return false;
  }
  return true;
}

// s in double quotes, each double quote inside doubled, so that the parser
// gives back exactly s.
std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (const char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

// True when s cannot stand in the command line unquoted.
bool NeedsQuotes(const std::string& s) { return s.find_first_of(" \"") != std::string::npos; }

// Argument i as it goes into the command line. A name that holds a blank or a
// double quote is quoted: the two file names as a whole, a listing or data file
// name in the value of "ot=" or "pairs=" only; an argument beginning with "subc=" and any other
// argument are taken as they stand.
std::string JoinArg(const std::string& a, int i) {
  if (i <= 2) return NeedsQuotes(a) ? Quoted(a) : a;
  for (const std::string key : {"ot=", "pairs="})
    if (StartsNoCase(a, key.c_str()) && NeedsQuotes(a.substr(key.size())))
      return a.substr(0, key.size()) + Quoted(a.substr(key.size()));
  return a;
}

// Joins the arguments into the engine's command line, leaving out (with a
// warning on standard error) any option argument beginning with "subc" that
// lacks its value, which would otherwise take its value from the next one.
std::string JoinArgs(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i > 2 && StartsNoCase(a, "subc") && a.size() < SUBCARGLEN) {
      std::fprintf(stderr, "kvexeng: warning: \"%s\" gives no substitution character (write "
                   "subc=\"x\"); it is left out\n", a.c_str());
      continue;
    }
    if (i > 1) line += ' ';
    line += JoinArg(a, i);
  }
  return line;
}

// The whole program but its last guard: help and version, the command line,
// one run and what it prints; returns the exit code.
int Main(int argc, char** argv) {
  // GNU-style options select the shell interface (never in block mode).
  if (kvex::shell::Wanted(argc, argv)) return kvex::shell::Main(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(HELP, stdout);
    std::fputs(kvex::shell::HelpText(), stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("%s\n", kvex::PROGTITLE);
    return 0;
  }
  const std::string line = JoinArgs(argc, argv);
  if (line.empty()) {
    std::fputs(USAGE, stderr);
    return kvex::ERR_EMPTY_CMDLN;
  }
  // A listing written into a pipe whose reader has gone is a write error of
  // the listing, reported like any other, not a silent end of the program.
  std::signal(SIGPIPE, SIG_IGN);
  // An interrupted run removes its unfinished listing, so the previous one stays.
  kvex::InstallListingSignalCleanup();
  kvex::Run run;
  const int rc = kvex::RunGuarded(run, [&] { return kvex::WINMAIN(run, line); });
  if (!run.ErrText.empty()) std::fputs(run.ErrText.c_str(), stderr);
  if (run.glpComP == nullptr && rc != kvex::ERR_BLOCK) {
    std::fputs(run.DirectText.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (...) {
    // Only building the command line or printing can get here (the run has
    // its own guard); without memory for those there is no run either.
    std::fputs("kvexeng: unexpected error: the command line cannot be built\n", stderr);
    return kvex::ERR_F_ALLOC;
  }
}

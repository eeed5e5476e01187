// The shell interface's command line: GNU-style options beside the
// engine's own keywords. The options are recognised in direct mode only and
// before the keyword parser runs; an argument list without any of them
// keeps the keyword interface exactly as it is.
#pragma once

#include <string>
#include <vector>

namespace kvex::shell {

enum class Format { Listing, Unified, Json, Html };
enum class ColorWhen { Auto, Always, Never };

inline constexpr int DEFAULTCONTEXT = 3;  // context lines of a unified diff, as diff -u

// What the options of one invocation ask for.
struct ShellArgs {
  Format format = Format::Listing;
  bool formatGiven = false;  // --format, -u or -U named the format
  int context = DEFAULTCONTEXT;
  bool contextGiven = false;  // -U named it
  std::string output = "-";  // "-" is standard output
  bool outputGiven = false;
  bool brief = false;        // -q: only whether the files differ
  bool reportSame = false;   // -s: say so when they do not
  ColorWhen color = ColorWhen::Never;
  bool git = false;          // the arguments end with git's seven
  std::string unmergedPath;  // --git with a path alone: git's unmerged entry
  bool help = false;
  bool version = false;
  std::vector<std::string> names;     // NEW OLD as given ("-" is standard input)
  std::vector<std::string> keywords;  // the engine's keywords, in order
  // Folder compare: names left out, the defaults (.git, .hg, .svn) kept
  // unless turned off, the number of workers (0: one per core), and the
  // row records of each pair in json.
  std::vector<std::string> excludes;
  std::vector<std::string> excludeFrom;
  bool noDefaultExcludes = false;
  unsigned jobs = 0;
  bool details = false;
  // Labels of the unified diff's header lines; empty: the names themselves.
  std::string newLabel, oldLabel;
};

// True when argv selects the shell interface: some argument after the
// program name is a long option or one of the short options (a word such as
// -x.txt that only begins with a dash stays a name), the command line does
// not start with the block-mode key "adr=", and the arguments are not the
// single word "--help" or "--version" (which the keyword interface answers as
// it always has). A lone "--help" among other words is a file name.
bool Wanted(int argc, const char* const* argv);

// Parses argv (program name first) into args. Returns false and sets err to
// the one-line message for standard error (ending in "\n") when an option is
// unknown or its value is not allowed; every such error is exit status 2.
bool Parse(int argc, const char* const* argv, ShellArgs& args, std::string& err);

// The help text of the shell interface, appended to the keyword help.
const char* HelpText();

}  // namespace kvex::shell

#include "ShellArgs.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <map>

#include "AsciiCase.h"
#include "CmdBlockProtocol.h"

namespace kvex::shell {

namespace {

constexpr const char* BLOCKKEY = kvproto::ADDRESS_KEY_FOLDED.data();
constexpr std::size_t BLOCKKEYLEN = kvproto::ADDRESS_KEY_FOLDED.size();
// git passes path, old-file, old-hex, old-mode, new-file, new-hex, new-mode.
constexpr std::size_t GITARGS = 7;
constexpr int MAXCONTEXT = 1000000000;
// The letters of the short options that may take their number attached.
constexpr const char* SHORTOPTIONS = "Uj";

bool StartsBlockKey(const char* a) {
  for (std::size_t i = 0; i < BLOCKKEYLEN; ++i) {
    char c = a[i];
    if (c == '\0') return false;
    if (AsciiLower(c) != BLOCKKEY[i]) return false;
  }
  return true;
}

bool IsProgramFlag(const char* a) {
  return std::strcmp(a, "--help") == 0 || std::strcmp(a, "--version") == 0;
}

// The option name of an unknown argument: "--name" of "--name=value".
std::string OptionName(const std::string& a) {
  const std::size_t eq = a.find('=');
  return eq == std::string::npos ? a : a.substr(0, eq);
}

}  // namespace

// True when a is meant as an option of the shell interface: any long option,
// a dash and one letter (-u, -q, and an unknown -Z, which is then reported),
// or -U and -j with their number attached. Any other word that begins with a
// dash (-x.txt) is a name, as it always was under the keyword interface.
bool IsShellOption(const char* a) {
  if (a[0] != '-' || a[1] == '\0') return false;
  if (a[1] == '-') return a[2] != '\0' && !IsProgramFlag(a);
  if (a[2] == '\0') return true;
  if (std::strchr(SHORTOPTIONS, a[1]) == nullptr) return false;
  for (const char* p = a + 2; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

bool Wanted(int argc, const char* const* argv) {
  if (argc < 2 || StartsBlockKey(argv[1])) return false;
  if (argc == 2 && IsProgramFlag(argv[1])) return false;
  for (int i = 1; i < argc; ++i)
    if (IsShellOption(argv[i])) return true;
  return false;
}

bool Parse(int argc, const char* const* argv, ShellArgs& args, std::string& err) {
  CLI::App app{"kvexeng"};
  app.set_help_flag();  // the help text is the program's own
  app.allow_extras();   // unknown options are reported in the program's words
  app.positionals_at_end(false);

  std::string format;
  bool unified = false;
  int context = -1;
  std::string color;
  std::vector<std::string> words;
  const std::map<std::string, Format> formats{{"listing", Format::Listing},
                                              {"unified", Format::Unified},
                                              {"json", Format::Json},
                                              {"html", Format::Html}};
  app.add_option("--format", format);
  app.add_flag("-u", unified);
  app.add_option("-U,--unified", context);
  app.add_option("-o,--output", args.output);
  app.add_flag("-q,--brief", args.brief);
  app.add_flag("-s,--report-identical-files", args.reportSame);
  app.add_option("--color", color);
  app.add_flag("--git", args.git);
  // Each occurrence takes one value, so that the names after it stay names.
  app.add_option("-x,--exclude", args.excludes)->allow_extra_args(false)->take_all();
  app.add_option("-X,--exclude-from", args.excludeFrom)->allow_extra_args(false)->take_all();
  app.add_flag("--no-default-excludes", args.noDefaultExcludes);
  app.add_option("-j,--jobs", args.jobs);
  app.add_flag("--details", args.details);
  app.add_flag("-h,--help", args.help);
  app.add_flag("--version", args.version);
  app.add_option("words", words);

  // A bare --unified or --color takes its default, as in diff, and never the
  // next argument as its value.
  std::vector<std::string> rev;
  for (int i = argc - 1; i >= 1; --i) {
    const std::string a = argv[i];
    if (a == "--unified")
      rev.push_back("--unified=" + std::to_string(DEFAULTCONTEXT));
    else if (a == "--color")
      rev.push_back("--color=auto");
    else
      rev.push_back(a);
  }
  try {
    app.parse(rev);
  } catch (const CLI::ParseError& e) {
    err = std::string("kvexeng: ") + e.what() + "; see --help\n";
    return false;
  }
  for (const std::string& extra : app.remaining()) {
    if (!extra.empty() && extra[0] == '-') {
      err = "kvexeng: unknown option " + OptionName(extra) + "; see --help\n";
      return false;
    }
    words.push_back(extra);
  }
  if (!format.empty()) {
    const auto f = formats.find(format);
    if (f == formats.end()) {
      err = "kvexeng: unknown format " + format + " (listing, unified, json or html); see --help\n";
      return false;
    }
    args.format = f->second;
    args.formatGiven = true;
  }
  if (context >= 0) {
    args.context = context > MAXCONTEXT ? MAXCONTEXT : context;
    args.contextGiven = true;
  } else if (app.count("-U") > 0) {
    err = "kvexeng: -U needs a number of context lines of 0 or more; see --help\n";
    return false;
  }
  if ((unified || app.count("-U") > 0) && !args.formatGiven) {
    args.format = Format::Unified;
    args.formatGiven = true;
  }
  args.outputGiven = app.count("-o") > 0;
  if (app.count("--color") > 0) {
    if (color == "auto") {
      args.color = ColorWhen::Auto;
    } else if (color == "always") {
      args.color = ColorWhen::Always;
    } else if (color == "never") {
      args.color = ColorWhen::Never;
    } else {
      err = "kvexeng: --color takes auto, always or never; see --help\n";
      return false;
    }
  }
  if (args.git) {
    // git appends its arguments after the configured command: whatever
    // stands before them are keywords.
    if (words.size() < GITARGS) {
      // An unmerged path comes alone.
      if (words.empty()) {
        err = "kvexeng: --git expects git's seven arguments (path old-file old-hex old-mode "
              "new-file new-hex new-mode); see --help\n";
        return false;
      }
      args.unmergedPath = words.back();
      return true;
    }
    const std::size_t at = words.size() - GITARGS;
    const std::string& path = words[at];
    args.keywords.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(at));
    args.names = {words[at + 4], words[at + 1]};
    // An added or removed file stands as /dev/null on its missing side.
    args.oldLabel = words[at + 1] == "/dev/null" ? "/dev/null" : "a/" + path;
    args.newLabel = words[at + 4] == "/dev/null" ? "/dev/null" : "b/" + path;
    if (!args.formatGiven) args.format = Format::Unified;
    return true;
  }
  if (words.size() >= 2) {
    args.names.assign(words.begin(), words.begin() + 2);
    args.keywords.assign(words.begin() + 2, words.end());
  } else {
    args.names = words;
  }
  return true;
}

const char* HelpText() {
  return "\n"
         "Shell interface (chosen by any option below; never in block mode):\n"
         "  kvexeng [OPTION...] NEW OLD [KEYWORD...]\n"
         "  --format=listing|unified|json|html  what to write (listing by default)\n"
         "  -u, -U N, --unified[=N]  unified diff with N lines of context (3 by default)\n"
         "  -o FILE, --output=FILE  write to FILE instead of standard output (- is standard output)\n"
         "  -q, --brief        only say whether the files differ\n"
         "  -s, --report-identical-files  say so when the files do not differ\n"
         "  --color[=auto|always|never]  colour unified and listing output (auto: on a\n"
         "                     terminal when NO_COLOR is unset)\n"
         "  --git              take git's seven external-diff arguments after the options\n"
         "  Two folders are compared as trees (see kvexeng(1)):\n"
         "  -x, --exclude=GLOB   leave out names matching GLOB (repeatable)\n"
         "  -X, --exclude-from=FILE  leave out names matching any pattern in FILE\n"
         "  --no-default-excludes  compare .git, .hg and .svn too\n"
         "  -j, --jobs=N       compare with N worker threads (one per core by default)\n"
         "  --details          with --format=json, each pair's row records after it\n"
         "  A name - is standard input; pipes and process substitutions are read once.\n"
         "  Without icas, rovr or a don't-process keyword, patch and git apply rebuild NEW\n"
         "  from OLD with the unified diff; with one, what it hides is left out.\n"
         "  Exit status: 0 no differences (filtered equivalent included), 1 differences,\n"
         "  2 trouble, with the reason on standard error.\n"
         "  Examples: kvexeng -u new.c old.c\n"
         "            kvexeng -u new.c old.c icas dcpp\n"
         "            git show HEAD:f.c | kvexeng -u f.c -\n";
}

}  // namespace kvex::shell

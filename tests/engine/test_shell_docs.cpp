// What the documents promise: the examples of the README, the man page and
// --help run as written, and the bash completion offers the options and
// keywords after it is installed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell_support.h"
#include "../support/case_name.h"

namespace {

using shelltest::Bash;
using shelltest::Read;
using shelltest::TempDir;

// The README's example lines between its two markers.
std::vector<std::string> ReadmeExamples() {
  std::istringstream in(Read(KVEX_SAMPLES "/../README.md"));
  std::vector<std::string> out;
  bool on = false;
  for (std::string l; std::getline(in, l);) {
    if (l == "<!-- shell examples -->") on = true;
    else if (l == "<!-- end of shell examples -->") on = false;
    else if (on && l.rfind("    ", 0) == 0) out.push_back(l.substr(4));
  }
  return out;
}

// The man page's examples: the bold lines of its EXAMPLES section.
std::vector<std::string> ManExamples() {
  std::istringstream in(Read(KVEX_SAMPLES "/../docs/kvexeng.1"));
  std::vector<std::string> out;
  bool on = false;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind(".SH", 0) == 0) on = l == ".SH EXAMPLES";
    if (!on || l.rfind(".B ", 0) != 0) continue;
    std::string cmd;
    for (std::size_t i = 3; i < l.size(); ++i) {
      if (l[i] == '\\' && i + 1 < l.size()) ++i;  // \- is a minus
      cmd += l[i];
    }
    out.push_back(cmd);
  }
  return out;
}

// --help's examples: the lines that follow "Examples:".
std::vector<std::string> HelpExamples() {
  TempDir dir;
  std::istringstream in(Bash(dir.path(), "$K --help").out);
  std::vector<std::string> out;
  bool on = false;
  for (std::string l; std::getline(in, l);) {
    const std::size_t at = l.find("Examples: ");
    if (at != std::string::npos) {
      on = true;
      l = std::string(at + 10, ' ') + l.substr(at + 10);
    }
    if (on && l.find_first_not_of(' ') != std::string::npos) out.push_back(l.substr(l.find_first_not_of(' ')));
  }
  return out;
}

// Runs each example in a folder with the sample pair under the names the
// examples use (and two releases of a tree holding it); each must end as a
// comparison does (0 or 1), never in trouble.
void RunAll(const std::vector<std::string>& examples, const char* where) {
  ASSERT_FALSE(examples.empty()) << where << " shows no examples";
  for (const std::string& e : examples) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto o = Bash(dir.path(),
                        "for x in c pas txt; do cp '" KVEX_SAMPLES "/new.c' new.$x; "
                        "cp '" KVEX_SAMPLES "/old.c' old.$x; done; cp new.c f.c; "
                        "mkdir -p release-1/src release-2/src; cp old.c release-1/src/a.c; "
                        "cp new.c release-2/src/a.c; "
                        "export HOME=$PWD GIT_CONFIG_NOSYSTEM=1; git init -q . && git add f.c && "
                        "git -c user.email=t@example.com -c user.name=t commit -qm f >/dev/null; "
                        "kvexeng() { \"$K\" \"$@\"; }\n" + e);
    EXPECT_TRUE(o.rc == 0 || o.rc == 1) << where << ": " << e << " -> " << o.rc << "\n" << o.err;
    EXPECT_EQ(o.err, "") << where << ": " << e;
  }
}

TEST(ShellDocs, ReadmeExamplesRun) { RunAll(ReadmeExamples(), "README"); }
TEST(ShellDocs, ManPageExamplesRun) { RunAll(ManExamples(), "kvexeng.1"); }
TEST(ShellDocs, HelpExamplesRun) { RunAll(HelpExamples(), "--help"); }

struct CompletionCase {
  const char* name;
  const char* line;  // the words typed, the last one being completed
  const char* want;  // one of the offers
};

class Completion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(Completion, Offers) {
  const CompletionCase& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const auto o = Bash(dir.path(),
                      std::string("cmake --install '" KVEX_BIN_DIR "/..' --component completion --prefix inst "
                                  ">/dev/null || exit 7; touch new.c old.c; "
                                  "source inst/share/bash-completion/completions/kvexeng; "
                                  "COMP_WORDS=(") +
                          c.line + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kvexeng; "
                                   "printf '%s\\n' \"${COMPREPLY[@]}\"");
  ASSERT_EQ(o.rc, 0) << o.err;
  EXPECT_NE(("\n" + o.out).find(std::string("\n") + c.want + "\n"), std::string::npos) << o.out;
}

const CompletionCase kCompletions[] = {
    {"long_option", "kvexeng --fo", "--format="},
    {"format_value", "kvexeng --format=ht", "--format=html"},
    {"color_value", "kvexeng --color=al", "--color=always"},
    {"file_first", "kvexeng -u ne", "new.c"},
    {"keyword_after_names", "kvexeng -u new.c old.c ic", "icas"},
    {"dont_process_keyword", "kvexeng new.c old.c dc", "dcpp"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Completion, ::testing::ValuesIn(kCompletions),
                         kvextest::ByCaseName());

}  // namespace

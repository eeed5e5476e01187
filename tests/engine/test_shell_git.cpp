// The engine in git, end to end in a repository the test makes: as
// GIT_EXTERNAL_DIFF, as a diff driver's command, and the front end as a
// difftool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell_support.h"
#include "../support/case_name.h"

namespace {

using shelltest::Bash;
using shelltest::TempDir;

// A repository with one commit of f.c and g.c, then f.c changed, g.c
// removed and n.c added in the index.
const char* kRepo =
    "export GIT_CONFIG_NOSYSTEM=1 HOME=$PWD; git init -q r && cd r && "
    "git config user.email t@example.com && git config user.name t && "
    "printf 'a\\nb\\nc\\n' >f.c && printf 'gone\\n' >g.c && git add . && git commit -qm one && "
    "printf 'a\\nB\\nc\\nd\\n' >f.c && git rm -q g.c && printf 'new\\n' >n.c && git add . && ";

struct GitCase {
  const char* name;
  const char* script;  // after kRepo, in the repository
  int rc;
  const char* out;     // standard output, exactly
};

class EngineInGit : public ::testing::TestWithParam<GitCase> {};

TEST_P(EngineInGit, Diff) {
  const GitCase& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const auto o = Bash(dir.path(), std::string(kRepo) + c.script);
  EXPECT_EQ(o.rc, c.rc) << o.err;
  EXPECT_EQ(o.out, c.out) << o.err;
}

const GitCase kGitCases[] = {
    {"external_diff", "GIT_EXTERNAL_DIFF=\"$K --git\" git diff --cached", 0,
     "--- a/f.c\n+++ b/f.c\n@@ -1,3 +1,4 @@\n a\n-b\n+B\n c\n+d\n"
     "--- a/g.c\n+++ /dev/null\n@@ -1 +0,0 @@\n-gone\n"
     "--- /dev/null\n+++ b/n.c\n@@ -0,0 +1 @@\n+new\n"},
    {"external_diff_keywords", "GIT_EXTERNAL_DIFF=\"$K --git icas\" git diff --cached -- f.c", 0,
     "--- a/f.c\n+++ b/f.c\n@@ -1,3 +1,4 @@\n a\n b\n c\n+d\n"},
    {"driver_unified",
     "echo '*.c diff=kvex' >.gitattributes && git config diff.kvex.command \"$K --git\" && "
     "git diff --cached -- f.c",
     0, "--- a/f.c\n+++ b/f.c\n@@ -1,3 +1,4 @@\n a\n-b\n+B\n c\n+d\n"},
    {"driver_listing",
     "echo '*.c diff=kvex' >.gitattributes && "
     "git config diff.kvex.command \"$K --git --format=listing\" && "
     "git diff --cached -- f.c | grep -a -c -e '^I - ' -e '^D - '",
     0, "3\n"},
    // git calls an external diff with the path alone for an unmerged path.
    {"unmerged_path", "$K --git f.c", 0, "* Unmerged path f.c\n"},
    {"driver_brief",
     "echo '*.c diff=kvex' >.gitattributes && git config diff.kvex.command \"$K --git -q\" && "
     "git diff --cached -- f.c",
     0, "Files a/f.c and b/f.c differ\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EngineInGit, ::testing::ValuesIn(kGitCases),
                         kvextest::ByCaseName());

// The front end as git difftool: git passes the old file first.
TEST(FrontEndInGit, Difftool) {
  const std::string fe = KVEX_BIN_DIR "/wykvex16";
  if (!std::filesystem::exists(fe)) GTEST_SKIP() << "the front end is not built";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const auto o = Bash(dir.path(),
                      std::string(kRepo) +
                          "git config difftool.wykvex16.cmd "
                          "\"QT_QPA_PLATFORM=offscreen WYKVEX16_SELFCHECK=1 '" + fe +
                          "' --old-first \\\"\\$LOCAL\\\" \\\"\\$REMOTE\\\"\" && "
                          "git difftool -y --tool=wykvex16 --cached -- f.c");
  EXPECT_EQ(o.rc, 0) << o.err;
  EXPECT_NE(o.out.find("status: The processed files have differences"), std::string::npos) << o.out;
}

}  // namespace

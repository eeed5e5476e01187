// Support for the update-deck tests: a scratch directory, the engine and the
// deck tool run in it, and the deck's check value. File, directory and line
// helpers come from listing_support.h; the check value is the deck tool's own.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tools/deck_check.h"
#include "listing_support.h"

namespace updtest {

// A directory in the temporary folder that lives as long as the object.
class ScratchDir {
 public:
  ScratchDir() {
    Path = lsttest::MakeTempDir(
        (std::filesystem::temp_directory_path() / "kvexupd.XXXXXX").string());
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return Path + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    lsttest::WriteAll(File(name), bytes);
  }

  std::string Read(const std::string& name) const { return lsttest::ReadAll(File(name)); }

  // Runs a shell command in the directory; returns its exit code (-1 when it
  // did not exit normally).
  int Shell(const std::string& cmd) const {
    const std::string full = "cd '" + Path + "' && " + cmd;
    const int st = std::system(full.c_str());
    return (st != -1 && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
  }

  // Compares new.txt with old.txt as an update deck into out.del.
  int RunRevdel(const std::string& options) const {
    return Shell(std::string("'") + KVEX_ENGINE_EXE + "' new.txt old.txt revdel ot=out.del " +
                 options + " >engine.out 2>&1");
  }

  // Applies out.del to new.txt into applied.txt; the tool's messages land in
  // apply.err.
  int ApplyDeck(const std::string& flags = "") const {
    return Shell(std::string("'") + KVEX_BIN_DIR + "/applydeck' " + flags +
                 " new.txt out.del applied.txt 2>apply.err");
  }

  std::string Path;
};

// Lines joined with CR LF, each one ended.
inline std::string Lines(const std::vector<std::string>& v, const char* eol = "\r\n") {
  std::string s;
  for (const auto& l : v) s += l + eol;
  return s;
}

// The deck split into its CR LF lines.
inline std::vector<std::string> DeckLines(const std::string& deck) {
  return lsttest::SplitCrLf(deck);
}

// The deck's 16-bit check value over one line, added to acc.
using kvexdeck::CheckSum;

}  // namespace updtest

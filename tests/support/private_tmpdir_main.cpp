// The entry of the engine test program. ctest starts the program once per
// test, and each start gets a temporary folder of its own as TMPDIR, so no
// test sees or snapshots the files of another test running at the same time.
// The folder is removed when every test passed and kept, with its name on
// standard error, when one failed, so what the failing test left can be read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Owns one folder made under the inherited temporary folder and points
// TMPDIR at it while it lives.
class PrivateTmpDir {
 public:
  // Contract: makes the folder and sets TMPDIR to it; Path() is empty (and
  // TMPDIR untouched) when the folder cannot be made.
  PrivateTmpDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kvex-test.XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return;
    path_ = tmpl;
    if (base != nullptr) saved_ = base, hadSaved_ = true;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  // Contract: puts TMPDIR back; removes the folder unless Keep() was called.
  ~PrivateTmpDir() {
    if (path_.empty()) return;
    if (hadSaved_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    if (keep_) {
      std::fprintf(stderr, "files of the failed run kept in %s\n", path_.c_str());
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PrivateTmpDir(const PrivateTmpDir&) = delete;
  PrivateTmpDir& operator=(const PrivateTmpDir&) = delete;

  const std::string& Path() const { return path_; }
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  std::string saved_;
  bool hadSaved_ = false;
  bool keep_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  PrivateTmpDir tmp;
  if (tmp.Path().empty()) {
    std::perror("cannot make a private temporary folder");
    return 1;
  }
  const int rc = RUN_ALL_TESTS();
  if (rc != 0) tmp.Keep();
  return rc;
}

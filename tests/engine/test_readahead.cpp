// Reading ahead: every read at an offset gives the bytes and the count a
// read of the file at that offset gives, for reads that go forward, step
// back, jump, cross the stretches read ahead, reach the end or go past it,
// and for a file that grows after its end was read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ReadAhead.h"
#include "../support/case_name.h"

namespace {

constexpr long long kS = static_cast<long long>(kvex::ReadAhead::STRETCH);
constexpr long long kSize = 6 * kS + 12345;  // six whole stretches and a short last one

struct Step {
  long long at;
  std::size_t n;
};

struct AheadCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const AheadCase& c, std::ostream* os) { *os << c.name; }

// Reads of 32256 bytes from at up to the end of the file and past it.
std::vector<Step> Sequential(long long at, std::size_t n) {
  std::vector<Step> v;
  for (; at <= kSize + static_cast<long long>(n); at += static_cast<long long>(n)) v.push_back({at, n});
  return v;
}

const AheadCase kCases[] = {
    {"sequential blocks to the end and past it", Sequential(0, 32256)},
    {"sequential odd sizes", Sequential(0, 7919)},
    {"one byte at each stretch boundary", {{kS - 1, 1}, {kS, 1}, {2 * kS - 1, 2}, {2 * kS + 1, 1}}},
    {"a read across a stretch boundary is cut there", {{kS - 10, 100}, {kS, 100}}},
    {"step back by a line", {{0, 32256}, {32256, 32256}, {32156, 32256}, {64412, 32256}}},
    {"step back by almost a stretch", {{2 * kS, 1000}, {3 * kS + 5, 1000}, {2 * kS + 10, 500}}},
    {"jump back to the start", {{0, 32256}, {4 * kS, 32256}, {0, 32256}, {32256, 100}}},
    {"jump forward past what was read ahead", {{0, 100}, {5 * kS + 3, 32256}, {5 * kS + 32259, 100}}},
    {"the last byte, the end, past the end", {{kSize - 1, 10}, {kSize, 10}, {kSize + 5000, 10}}},
    {"the end first, then the start", {{kSize, 32256}, {0, 32256}}},
};

class ReadAheadTest : public ::testing::TestWithParam<AheadCase> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / "kvex_readahead";
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "f").string();
    bytes_.resize(static_cast<std::size_t>(kSize));
    std::uint32_t x = 12345;
    for (auto& b : bytes_) {
      x = x * 1103515245u + 12345u;
      b = static_cast<char>(x >> 24);
    }
    Append(bytes_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    std::filesystem::remove_all(dir_);
  }
  void Append(const std::string& more) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    ::close(fd);
  }
  // Checks one read against a read of the file itself at the same offset.
  void Check(kvex::ReadAhead& ahead, const Step& s) {
    std::vector<char> got(s.n), want(s.n);
    const long g = ahead.ReadAt(s.at, got.data(), s.n);
    const long w = static_cast<long>(::pread(fd_, want.data(), s.n, static_cast<off_t>(s.at)));
    // A read may end at a stretch boundary, like any read may end early.
    ASSERT_GE(g, 0) << "at " << s.at;
    ASSERT_LE(g, w) << "at " << s.at;
    if (w > 0) {
      ASSERT_GT(g, 0) << "at " << s.at;
    }
    EXPECT_EQ(std::string(got.data(), static_cast<std::size_t>(g)),
              std::string(want.data(), static_cast<std::size_t>(g)))
        << "at " << s.at;
  }

  std::filesystem::path dir_;
  std::string path_;
  std::string bytes_;
  int fd_ = -1;
};

TEST_P(ReadAheadTest, ReadsAsTheFileDoes) {
  kvex::ReadAhead ahead(fd_);
  for (const Step& s : GetParam().steps) Check(ahead, s);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadAheadTest, ::testing::ValuesIn(kCases),
                         kvextest::ByCaseName());

// The whole file read as the line reader reads it (blocks of 32256 bytes,
// each read continuing where the last one ended) gives its bytes exactly.
TEST_F(ReadAheadTest, ShortReadsAddUpToTheFile) {
  kvex::ReadAhead ahead(fd_);
  std::string all;
  std::vector<char> buf(32256);
  for (;;) {
    const long got = ahead.ReadAt(static_cast<long long>(all.size()), buf.data(), buf.size());
    ASSERT_GE(got, 0);
    if (got == 0) break;
    all.append(buf.data(), static_cast<std::size_t>(got));
  }
  EXPECT_EQ(all, bytes_);
}

// A file that grows after its end was read gives the new bytes, as a read
// of the file would.
TEST_F(ReadAheadTest, BytesAppendedAfterTheEndAreRead) {
  kvex::ReadAhead ahead(fd_);
  char b[100];
  while (ahead.ReadAt(kSize, b, sizeof b) != 0) {
  }
  EXPECT_EQ(ahead.ReadAt(kSize, b, sizeof b), 0);
  Append("appended\n");
  const long got = ahead.ReadAt(kSize, b, sizeof b);
  ASSERT_EQ(got, 9);
  EXPECT_EQ(std::string(b, 9), "appended\n");
  EXPECT_EQ(ahead.ReadAt(kSize + 9, b, sizeof b), 0);
}

}  // namespace

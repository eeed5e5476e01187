// Fuzz target of the language filters: the input's first byte picks the
// language, the rest is cut into lines at LF. Every line is filtered in the
// compare phase and, on a copy, in the listing phase; both must give the same
// flags, the same comment start and the same state for the next line, never
// read or blank past the line, and leave the listing phase's text as read.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DpLang.h"
#include "Filters.h"
#include "FuzzTarget.h"
#include "kvexeng.h"

namespace {

constexpr int LANGS = 7;

// A record holding one line of text in storage of its own, with a guard
// byte after it that no filter may change.
struct OneLine {
  std::vector<char> buf;
  kvex::WkS w;
  explicit OneLine(const std::string& s) : buf(s.begin(), s.end()) {
    buf.push_back('\x7f');
    w.LchP = buf.data();
    w.UCLnLen = static_cast<std::int16_t>(s.size());
  }
};

bool SameState(const kvex::CmtState& a, const kvex::CmtState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto lang = static_cast<kvex::DpLang>(1 + data[0] % LANGS);
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '\n' || cur.size() == kvex::MAXLINE) {
      lines.push_back(cur);
      cur.clear();
      if (data[i] == '\n') continue;
    }
    cur += static_cast<char>(data[i]);
  }
  lines.push_back(cur);

  kvex::Run compare, listing;
  for (kvex::Run* R : {&compare, &listing}) {
    R->M.DpOpts = true;
    R->M.DpLangSel = static_cast<std::uint8_t>(lang);
    R->M.BlkLn.assign(kvex::MAXLINE, ' ');
    R->M.DpLnSv.assign(kvex::MAXLINE, 0);
  }
  for (const std::string& s : lines) {
    OneLine a(s), b(s);
    kvex::ProcDpLines(compare, &compare.NFB, &a.w, kvex::DpPhase::Compare);
    kvex::ProcDpLines(listing, &listing.NFB, &b.w, kvex::DpPhase::Listing);
    if (a.buf.back() != '\x7f' || b.buf.back() != '\x7f') kvexfuzz::Check("a filter wrote past the line");
    if (a.w.WkSCmt != b.w.WkSCmt || a.w.WkSPCmt != b.w.WkSPCmt || a.w.CmtOfs != b.w.CmtOfs)
      kvexfuzz::Check("the phases classify a line differently");
    if (!SameState(compare.NFB.Cmt, listing.NFB.Cmt)) kvexfuzz::Check("the phases hand on different states");
    if (std::memcmp(b.buf.data(), s.data(), s.size()) != 0)
      kvexfuzz::Check("the listing phase changed the text");
    if (a.w.CmtOfs >= 0 && a.w.CmtOfs >= static_cast<int>(s.size()) && !s.empty())
      kvexfuzz::Check("a comment start past the line");
    // The compared text differs from the line only by blanks from the comment start on.
    for (std::size_t i = 0; i < s.size(); ++i)
      if (a.buf[i] != s[i] && (a.buf[i] != ' ' || a.w.CmtOfs < 0 || static_cast<int>(i) < a.w.CmtOfs))
        kvexfuzz::Check("text changed outside a comment");
  }
  return 0;
}

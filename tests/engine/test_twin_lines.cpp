// Twin lines: a short line whose text as read equals that of a prepared line
// of the other file takes that line's preparation and shares its texts. Each
// section of each case is read as the section loop reads it, and every line
// is checked against its own preparation by PrepLine (the path without
// twins): lengths, hashes, compressed text, text as read, and the fields the
// reader keeps per line (line number, place in the file, line end), which a
// twin must not take from its partner.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Driver.h"
#include "Filters.h"
#include "FindMch.h"
#include "ListGen.h"
#include "kvexeng.h"
#include "upd_support.h"
#include "../support/case_name.h"

namespace {

// One line of a file: its text and its line end.
struct Line {
  std::string text;
  std::string end = "\n";
};

std::string Bytes(const std::vector<Line>& lines) {
  std::string s;
  for (const Line& l : lines) s += l.text + l.end;
  return s;
}

// Lines of code-like text, line i its own unless repeat > 0 makes every
// repeat-th line the same.
std::vector<Line> Code(int count, int repeat = 0) {
  std::vector<Line> v;
  for (int i = 0; i < count; ++i) {
    if (repeat > 0 && i % repeat == 0) {
      v.push_back({"  }"});
      continue;
    }
    v.push_back({"    value" + std::to_string(i % 97) + " = table[" + std::to_string(i) +
                 "] + limit[" + std::to_string(i % 13) + "];"});
  }
  return v;
}

// text with each tab expanded as the reader expands it with tab stops of
// width tab (0: tabs kept): the tab's place and the ones up to the next stop
// become blanks.
std::string Expanded(const std::string& text, int tab) {
  if (tab <= 0) return text;
  const auto w = static_cast<std::size_t>(tab);
  std::string t;
  for (char ch : text) {
    if (ch != '\t') {
      t += ch;
      continue;
    }
    const std::size_t p = t.size();
    t.append(w - (p + 1) % w, ' ');
  }
  return t;
}

struct TwinCase {
  const char* name;
  std::vector<Line> fresh;  // the new file
  std::vector<Line> old;    // the old file
  const char* words;        // options
  bool twins;               // lines are expected to share a twin's texts
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

// The old file: the new one with lines changed, inserted and deleted at the
// given places (changes first, then from the last place down so that the
// places stay those of the new file).
std::vector<Line> Edited(std::vector<Line> v, const std::vector<int>& at) {
  for (auto it = at.rbegin(); it != at.rend(); ++it) {
    const auto k = static_cast<std::size_t>(*it);
    switch (*it % 3) {
      case 0: v[k].text += " /* changed */"; break;
      case 1: v.insert(v.begin() + static_cast<std::ptrdiff_t>(k), Line{"inserted " + std::to_string(k)}); break;
      default: v.erase(v.begin() + static_cast<std::ptrdiff_t>(k)); break;
    }
  }
  return v;
}

std::vector<TwinCase> Cases() {
  std::vector<TwinCase> cs;
  const auto code = Code(20000, 7);
  // Edits on the first lines of sections and around the places sections end.
  cs.push_back({"EditsAtSectionStartsAndCuts", code,
                Edited(code, {0, 1, 2, 7998, 7999, 8000, 8001, 8002, 15999, 16000, 16001, 19999}),
                "chng", true});
  {
    auto crlf = code;
    for (std::size_t i = 0; i < crlf.size(); i += 2) crlf[i].end = "\r\n";
    cs.push_back({"CrLfAgainstLfWithTheSameTexts", code, Edited(crlf, {100, 4000, 12000}), "long", true});
  }
  {
    auto tabs = Code(3000, 5);
    for (std::size_t i = 0; i < tabs.size(); i += 3) tabs[i].text = "\t" + tabs[i].text + "\tx";
    auto spaced = tabs;  // tabs against the blanks they expand to
    for (Line& l : spaced) l.text = Expanded(l.text, 4);
    cs.push_back({"TabsExpandedAgainstBlanks", tabs, Edited(spaced, {10, 500, 2000}), "xtab=4 chng", true});
    cs.push_back({"TabsKept", tabs, Edited(tabs, {11, 600, 2500}), "chng", true});
  }
  {
    auto longs = Code(3000);
    for (std::size_t i = 0; i < longs.size(); i += 4)
      longs[i].text = std::string(200 + i % 900, 'a' + static_cast<char>(i % 26)) + " end";
    // Lines at the cut, and the part of a cut line after it.
    for (std::size_t i = 1; i < longs.size(); i += 50)
      longs[i].text = std::string(1020 + i % 9, 'c') + std::string(i % 3 == 0 ? 0 : 5 * (i % 7), 'd');
    cs.push_back({"LongLinesAndCutLines", longs, Edited(longs, {4, 5, 6, 1000, 2000}), "delta", true});
  }
  {
    auto lower = Code(2000, 3);
    auto upper = lower;
    for (std::size_t i = 0; i < upper.size(); i += 2)
      for (char& ch : upper[i].text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    cs.push_back({"CaseFolded", lower, Edited(upper, {3, 900}), "icas chng", true});
  }
  {
    auto c = Code(2000, 4);
    for (std::size_t i = 0; i < c.size(); i += 9) c[i].text += " // note " + std::to_string(i);
    cs.push_back({"CommentFilterKeepsItsOwn", c, Edited(c, {30, 1200}), "dcpp chng", false});
  }
  {
    // Lines of one length that differ only inside: their first and last
    // bytes are the same, so each one meets the others' texts as candidates.
    std::vector<Line> mid;
    for (int i = 0; i < 3000; ++i) mid.push_back({"    case_" + std::to_string(1000 + i % 1700) + "_is_done;"});
    cs.push_back({"SameEndsDifferentInside", mid, Edited(mid, {2, 4, 1500}), "chng", true});
  }
  {
    std::vector<Line> blanks(300, Line{""});
    for (std::size_t i = 0; i < blanks.size(); i += 5) blanks[i].text = "x";
    cs.push_back({"EmptyLinesAndOneCharLines", blanks, Edited(blanks, {1, 150}), "chng", true});
  }
  return cs;
}

// What the reader delivers for each line of a file: its text (tabs
// expanded as by Expanded; an empty line as one blank), where it stands
// and how it ends. The cases' lines are at most
// twice the cut, and a tab expands to blanks within it.
struct Place {
  std::string text;
  std::int64_t ofs;
  std::uint8_t end;
};

std::vector<Place> Places(const std::vector<Line>& lines, int tab) {
  std::vector<Place> v;
  std::int64_t at = 0;
  for (const Line& l : lines) {
    const std::string t = Expanded(l.text, tab);
    const std::uint8_t end = l.end == "\r\n" ? kvex::LNEND_CRLF : kvex::LNEND_LF;
    const auto bytes = static_cast<std::int64_t>(l.text.size() + l.end.size());
    // A line longer than the cut goes on as the next line.
    if (t.size() > static_cast<std::size_t>(kvex::MAXLINE)) {
      v.push_back({t.substr(0, kvex::MAXLINE), at, kvex::LNEND_CUT});
      v.push_back({t.substr(kvex::MAXLINE), at + kvex::MAXLINE, end});
    } else {
      v.push_back({t.empty() ? " " : t, at, end});
    }
    at += bytes;
  }
  return v;
}

class TwinLinesRun : public ::testing::TestWithParam<TwinCase> {
 protected:
  // Checks the prepared lines of F's section against PrepLine of a fresh
  // record holding the same text; adds the texts as read in use to texts.
  void CheckFile(kvex::Run& R, kvex::FileBk& F, const std::vector<Place>& places,
                 std::multiset<const char*>& texts) {
    kvex::WkS* W = F.TopWkS;
    for (int k = 0; k < F.WkSNum - 1 && W != nullptr; ++k, W = W->FwdLnk) {
      if (W->TextOut) continue;  // a long text let go (see TextBack.h)
      ASSERT_NE(W->RawP, nullptr) << "line " << W->RecNum;
      texts.insert(W->RawP);
      // A filter's preparation goes on from the file's comment state: a
      // second one here would change it.
      if (R.M.DpOpts) continue;
      const auto n = static_cast<std::size_t>(W->RecNum - 1);
      ASSERT_LT(n, places.size());
      const Place& want = places[n];
      SCOPED_TRACE("line " + std::to_string(W->RecNum) + ": " + want.text);
      ASSERT_EQ(std::string(W->RawP, static_cast<std::size_t>(W->RawLen)), want.text);
      // The line's own text, with the reader's zero padding.
      std::vector<char> raw(kvex::MAXLINE + 3, '\0');
      std::memcpy(raw.data(), want.text.data(), want.text.size());
      kvex::WkS plain;
      plain.LchP = raw.data();
      plain.UCLnLen = static_cast<std::int16_t>(want.text.size());
      kvex::PrepLine(R, F, &plain);
      EXPECT_EQ(W->UCLnLen, plain.UCLnLen);
      EXPECT_EQ(W->RawLen, plain.RawLen);
      EXPECT_EQ(W->CLnLen, plain.CLnLen);
      EXPECT_EQ(W->HashVal, plain.HashVal);
      EXPECT_EQ(W->CmpHash, plain.CmpHash);
      EXPECT_EQ(W->CmpHashSet, plain.CmpHashSet);
      EXPECT_EQ(W->CmpForm, plain.CmpForm);
      char a[kvex::CMPTEXTROOM], b[kvex::CMPTEXTROOM];
      EXPECT_EQ(std::memcmp(kvex::CompressedOf(W, a), kvex::CompressedOf(&plain, b),
                            2 * static_cast<std::size_t>(plain.CLnLen)),
                0);
      // The reader's own fields stay the line's.
      EXPECT_EQ(W->FileOfs, want.ofs);
      EXPECT_EQ(W->LnEnd, want.end);
      if (W->BckLnk != nullptr) {
        EXPECT_EQ(W->BckLnk->FwdLnk, W);
        EXPECT_EQ(W->BckLnk->RecNum + 1, W->RecNum);
      }
    }
  }
};

TEST_P(TwinLinesRun, EveryLineIsPreparedAsOnItsOwn) {
  const TwinCase& c = GetParam();
  updtest::ScratchDir d;
  d.Write("n.txt", Bytes(c.fresh));
  d.Write("o.txt", Bytes(c.old));
  const int tab = std::string(c.words).find("xtab=4") != std::string::npos ? 4 : 0;
  const auto newPlaces = Places(c.fresh, tab);
  const auto oldPlaces = Places(c.old, tab);
  kvex::Run R;
  kvex::CmdLnBkDown(R, d.File("n.txt") + " " + d.File("o.txt") + " " + c.words + " ot=" +
                           d.File("out.lst"));
  kvex::Inita(R);
  ASSERT_EQ(R.M.RetCode, 0);
  int shared = 0;
  int prepared = 0;
  // The section loop without its skim of equal sections: every section is
  // read in full, the way a section that differs is read.
  R.M.SeqCompF = false;
  for (int sections = 0; !R.M.SeqCompF && sections < 100; ++sections) {
    R.NFB.FStNum = R.NFB.LStNum;
    R.OFB.FStNum = R.OFB.LStNum;
    kvex::ReadPass(R);
    if (R.M.MisMtch) {
      kvex::ProcLines(R);
      if (R.NFB.LinesPrepared) {
        std::multiset<const char*> texts;
        CheckFile(R, R.NFB, newPlaces, texts);
        CheckFile(R, R.OFB, oldPlaces, texts);
        prepared += static_cast<int>(texts.size());
        for (auto it = texts.begin(); it != texts.end(); it = texts.upper_bound(*it))
          if (texts.count(*it) > 1) shared += static_cast<int>(texts.count(*it));
      }
      kvex::FindMch(&R.M, &R.NFB, &R.OFB);
    }
    kvex::ListGen(R);
    R.NFB.LStNum += R.NFB.WkSNum - 1;
    R.OFB.LStNum += R.OFB.WkSNum - 1;
    kvex::FreeIoAreas(R);
  }
  kvex::EndProc(R);
  EXPECT_EQ(R.M.RetCode, 0);
  EXPECT_TRUE(R.M.SeqCompF);
  if (c.twins) {
    EXPECT_GT(prepared, 0);
    EXPECT_GT(shared, prepared / 4) << "twins should share most texts";
  } else {
    EXPECT_EQ(shared, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TwinLinesRun, ::testing::ValuesIn(Cases()), kvextest::ByCaseName());

}  // namespace

// The command-line parser: two file names, the listing name and the option
// keywords, matched as prefixes in table order, with the rest of a word
// parsed again after each keyword.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "AsciiCase.h"
#include "DpLang.h"
#include "Driver.h"
#include "kvexeng.h"

namespace kvex {

namespace {

enum OptId : std::int16_t {
  OTEQ = 1, DELTA, OVSUM, CHNG, LONGL, NOLST, REVDEL, CNTL, IEOF, XDPL, ROVR, ICAS, SUBC,
  MX80, DVBC, DVFS, DVFC, DCPP, DBLK, DSEM, DREM, DPDS, DPDL, XTAB, NOSS, LORL, APND, FMVL,
  PAIRS,
  DPYT, DSHL, DSQL, DLUA, DXML, DCFM, DTEX, DAUTO
};

struct OptTbl {
  char OptName[8];
  std::int16_t OptLen;
  std::int16_t OptCaseVal;
};

// Searched in this order; the first keyword the text begins with wins.
constexpr std::array<OptTbl, 37> Options{{
    {"ot=", 3, OTEQ},   {"delta", 5, DELTA}, {"ovsum", 5, OVSUM}, {"chng", 4, CHNG},
    {"long", 4, LONGL}, {"nolst", 5, NOLST}, {"cntl", 4, CNTL},   {"revdel", 6, REVDEL},
    {"ieof", 4, IEOF},  {"xdpl", 4, XDPL},   {"rovr", 4, ROVR},   {"icas", 4, ICAS},
    {"subc", 4, SUBC},  {"mx80", 4, MX80},   {"dvbc", 4, DVBC},   {"dvfs", 4, DVFS},
    {"dvfc", 4, DVFC},  {"dcpp", 4, DCPP},   {"dblk", 4, DBLK},   {"dsem", 4, DSEM},
    {"drem", 4, DREM},  {"dpds", 4, DPDS},   {"noss", 4, NOSS},   {"lorl", 4, LORL},
    {"ddlc", 4, DPDL},  {"xtab=", 5, XTAB},  {"apnd", 4, APND},   {"fmvl", 4, FMVL},
    {"pairs=", 6, PAIRS},
    {"dpyt", 4, DPYT},  {"dshl", 4, DSHL},   {"dsql", 4, DSQL},   {"dlua", 4, DLUA},
    {"dxml", 4, DXML},  {"dcfm", 4, DCFM},   {"dtex", 4, DTEX},   {"dauto", 5, DAUTO},
}};

constexpr int FLAGLITADV = 5;  // a flag literal and the blank after it
constexpr int SUBCLITLEN = 8;  // subc="x"
constexpr int XTABLITLEN = 7;  // the blank before, xtab= and the digit
constexpr int XTABLITADV = 8;

bool SameNoCase(const std::string& s, std::size_t at, const char* word, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (AsciiLower(s[at + i]) != word[i]) return false;
  return true;
}

// Reads a name starting at pos: in double quotes up to the closing quote (or
// the end of the text), otherwise up to the next blank or the end. Inside the
// quotes two double quotes in a row stand for one that belongs to the name,
// and a single one closes it. Leaves pos after the name and its closing quote.
std::string TakeName(const std::string& s, std::size_t& pos) {
  std::string name;
  if (pos < s.size() && s[pos] == '"') {
    ++pos;
    while (pos < s.size()) {
      if (s[pos] != '"') {
        name += s[pos++];
      } else if (pos + 1 < s.size() && s[pos + 1] == '"') {
        name += '"';
        pos += 2;
      } else {
        ++pos;  // the closing quote
        break;
      }
    }
    return name;
  }
  std::size_t end = s.find(' ', pos);
  if (end == std::string::npos) end = s.size();
  name = s.substr(pos, end - pos);
  pos = end;
  return name;
}

// Records literal text of length n in OptLit and advances the index by adv.
// A literal that would pass the end of the field is dropped, and recording
// stops there, so the field always holds the leading literals whole.
void AddLit(MS& M, const char* text, int n, int adv) {
  if (M.OptLitIdx + n > OPTLITLEN) {
    M.OptLitIdx = OPTLITLEN;
    return;
  }
  std::memcpy(M.OptLit + M.OptLitIdx, text, static_cast<std::size_t>(n));
  M.OptLitIdx = static_cast<std::int16_t>(M.OptLitIdx + adv > OPTLITLEN ? OPTLITLEN
                                                                         : M.OptLitIdx + adv);
}

void SetListType(MS& M, bool MS::*flag) {
  M.OvSumL = M.DeltaL = M.ChngL = M.LongL = M.NoListL = M.RevdL = M.CntlL = false;
  M.*flag = true;
}

void ClearDpOptions(MS& M) {
  M.DpDLC = M.DpVbC = M.DpVbFS = M.DpVbFC = M.DpCppC = M.DpBlkLnC = M.DpSemiC = M.DpRemC =
      M.DpPdsC = false;
  M.DpLangSel = 0;
  M.DpAuto = false;
}

void SetDpOption(MS& M, bool MS::*flag) {
  ClearDpOptions(M);
  M.*flag = true;
}

void SetDpLang(MS& M, DpLang l) {
  ClearDpOptions(M);
  M.DpLangSel = static_cast<std::uint8_t>(l);
}

void SetSumType(MS& M, const char* five) { std::memcpy(M.SumType, five, 5); }

void SetFlag(MS& M, bool MS::*flag, const char* lit) {
  M.*flag = true;
  if (lit != nullptr) AddLit(M, lit, 4, FLAGLITADV);
}

// Blanks the recorded option text and sets the substitution character to
// its default, before any keyword is seen.
void ResetOptionText(MS& M) {
  std::memset(M.OptLit, BLKCHAR, sizeof M.OptLit);
  M.SubChar = LISTSUB;
  M.OptLitIdx = 0;
}

// The new file name, from the start of the text: no blank is skipped before
// it, so a text that begins with a blank names no new file.
void NewFileName(Run& R, const std::string& s, std::size_t& pos) {
  R.NFB.FName = TakeName(s, pos);
}

// The old file name, after the blanks that end the new one, when the text
// goes on; leaves pos after it.
void OldFileName(Run& R, const std::string& s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == BLKCHAR) ++pos;
  if (pos < s.size()) R.OFB.FName = TakeName(s, pos);
}

// The first entry of the table whose keyword the text at pos begins with,
// letter case aside; null when there is none.
const OptTbl* FindKeyword(const std::string& s, std::size_t pos) {
  const std::size_t rest = s.size() - pos;
  for (const OptTbl& o : Options) {
    if (static_cast<std::size_t>(o.OptLen) <= rest &&
        SameNoCase(s, pos, o.OptName, static_cast<std::size_t>(o.OptLen)))
      return &o;
  }
  return nullptr;
}

// subc="x": the character two places on becomes the substitution character,
// whatever it is; the closing quote is left to the loop as an unknown word.
void SubcAction(MS& M, const std::string& s, std::size_t& pos) {
  if (s.size() - pos < 3) {
    pos = s.size();  // no value: nothing set, parsing ends
    return;
  }
  pos += 2;
  M.SubChar = s[pos];
  pos += 1;
  const char lit[SUBCLITLEN] = {'s', 'u', 'b', 'c', '=', '"', M.SubChar, '"'};
  AddLit(M, lit, SUBCLITLEN, SUBCLITLEN);
}

// xtab=d: the digit after the keyword is the tab width (a non-digit gives 0);
// kw is where the keyword starts.
void XtabAction(MS& M, const std::string& s, std::size_t& pos, std::size_t kw) {
  if (pos >= s.size()) return;  // no digit: nothing set, parsing ends
  M.XTabChar = true;
  const char d = s[pos];
  M.XTabVal = static_cast<std::int16_t>((d >= '0' && d <= '9') ? d - '0' : 0);
  // The literal starts one place before the keyword (normally the blank
  // that separates it); a keyword is never at the very start of the text.
  AddLit(M, s.data() + (kw > 0 ? kw - 1 : 0), XTABLITLEN, XTABLITADV);
  pos += 1;
}

// Performs the action of keyword `id`, whose text ended just before pos and
// started at kw; a keyword with a value takes it and moves pos past it.
void KeywordAction(MS& M, std::int16_t id, const std::string& s, std::size_t& pos,
                   std::size_t kw) {
  switch (id) {
    case OTEQ: M.OutFName = TakeName(s, pos); break;
    case PAIRS: M.PairsFName = TakeName(s, pos); break;
    case DELTA: SetListType(M, &MS::DeltaL); SetSumType(M, "Delta"); break;
    case OVSUM: SetListType(M, &MS::OvSumL); SetSumType(M, "Ovsum"); break;
    case CHNG: SetListType(M, &MS::ChngL); SetSumType(M, "Chng "); break;
    case LONGL: SetListType(M, &MS::LongL); SetSumType(M, "Long "); break;
    case NOLST: SetListType(M, &MS::NoListL); break;
    case CNTL: SetListType(M, &MS::CntlL); break;
    case REVDEL: SetListType(M, &MS::RevdL); break;
    case IEOF: SetFlag(M, &MS::RdPEof, "ieof"); break;
    case XDPL: SetFlag(M, &MS::XDpL, "xdpl"); break;
    case ROVR: SetFlag(M, &MS::RefmOv, "rovr"); break;
    case ICAS: SetFlag(M, &MS::IgCase, "icas"); break;
    case MX80: SetFlag(M, &MS::Max80L, "mx80"); break;
    case NOSS: SetFlag(M, &MS::NoSS, nullptr); break;
    case LORL: SetFlag(M, &MS::LoRefm, "lorl"); break;
    case APND: SetFlag(M, &MS::ApndOut, "apnd"); break;
    case FMVL: SetFlag(M, &MS::FMvLns, "fmvl"); break;
    case DVBC: SetDpOption(M, &MS::DpVbC); break;
    case DVFS: SetDpOption(M, &MS::DpVbFS); break;
    case DVFC: SetDpOption(M, &MS::DpVbFC); break;
    case DCPP: SetDpOption(M, &MS::DpCppC); break;
    case DBLK: SetDpOption(M, &MS::DpBlkLnC); break;
    case DSEM: SetDpOption(M, &MS::DpSemiC); break;
    case DREM: SetDpOption(M, &MS::DpRemC); break;
    case DPDS: SetDpOption(M, &MS::DpPdsC); break;
    case DPDL: SetDpOption(M, &MS::DpDLC); break;
    case DPYT: SetDpLang(M, DpLang::Python); break;
    case DSHL: SetDpLang(M, DpLang::Shell); break;
    case DSQL: SetDpLang(M, DpLang::Sql); break;
    case DLUA: SetDpLang(M, DpLang::Lua); break;
    case DXML: SetDpLang(M, DpLang::Xml); break;
    case DCFM: SetDpLang(M, DpLang::CFamily); break;
    case DTEX: SetDpLang(M, DpLang::Tex); break;
    case DAUTO:
      ClearDpOptions(M);
      M.DpAuto = true;
      break;
    case SUBC: SubcAction(M, s, pos); break;
    case XTAB: XtabAction(M, s, pos, kw); break;
    default: break;
  }
}

// Takes the keywords from pos to the end of the text. After a keyword's
// action the loop goes on where the action left off, without looking for a
// blank, so the rest of a word is parsed again; a word that begins with no
// keyword is skipped.
void OptionLoop(MS& M, const std::string& s, std::size_t pos) {
  while (true) {
    while (pos < s.size() && s[pos] == BLKCHAR) ++pos;
    if (pos >= s.size()) return;
    const OptTbl* hit = FindKeyword(s, pos);
    if (hit == nullptr) {
      while (pos < s.size() && s[pos] != BLKCHAR) ++pos;
      continue;
    }
    const std::size_t kw = pos;
    pos += static_cast<std::size_t>(hit->OptLen);
    KeywordAction(M, hit->OptCaseVal, s, pos, kw);
  }
}

// Without a listing-type keyword the listing is the change listing.
void DefaultListType(MS& M) {
  if (!(M.OvSumL || M.ChngL || M.DeltaL || M.LongL || M.NoListL || M.RevdL || M.CntlL)) {
    M.ChngL = true;
    std::memcpy(M.SumType, "Chng", 4);
  }
}

}  // namespace

std::vector<std::string> OptionKeywords() {
  std::vector<std::string> out;
  for (const OptTbl& o : Options) out.emplace_back(o.OptName, static_cast<std::size_t>(o.OptLen));
  return out;
}

bool SetDpKeyword(MS& M, const char* keyword) {
  static constexpr struct {
    const char* word;
    bool MS::*flag;
  } OLDER[] = {{"ddlc", &MS::DpDLC}, {"dvbc", &MS::DpVbC},    {"dvfs", &MS::DpVbFS},
               {"dvfc", &MS::DpVbFC}, {"dcpp", &MS::DpCppC},  {"dblk", &MS::DpBlkLnC},
               {"dsem", &MS::DpSemiC}, {"drem", &MS::DpRemC}, {"dpds", &MS::DpPdsC}};
  for (const auto& o : OLDER)
    if (std::strcmp(keyword, o.word) == 0) {
      SetDpOption(M, o.flag);
      return true;
    }
  for (DpLang l : {DpLang::Python, DpLang::Shell, DpLang::Sql, DpLang::Lua, DpLang::Xml,
                   DpLang::CFamily, DpLang::Tex})
    if (std::strcmp(keyword, DpLangKeyword(l)) == 0) {
      SetDpLang(M, l);
      return true;
    }
  return false;
}

std::size_t KeywordStart(const std::string& CmdLine) {
  std::size_t pos = 0;
  TakeName(CmdLine, pos);
  while (pos < CmdLine.size() && CmdLine[pos] == BLKCHAR) ++pos;
  if (pos < CmdLine.size()) TakeName(CmdLine, pos);
  return pos;
}

// Parses CmdLine into the new and old file names, the listing file name and
// the option fields of the run state. Never fails: unknown words are skipped.
void CmdLnBkDown(Run& R, const std::string& CmdLine) {
  ResetOptionText(R.M);
  std::size_t pos = 0;
  NewFileName(R, CmdLine, pos);
  OldFileName(R, CmdLine, pos);
  OptionLoop(R.M, CmdLine, pos);
  DefaultListType(R.M);
}

}  // namespace kvex

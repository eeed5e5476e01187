// The walk that turns a classified section into rows, and the steps of the
// run that start, feed and end the row sinks.
//
// The walk reads only what classification left on the line records (matched,
// reformatted, moved and don't-process marks, partner indexes and the change
// run lengths), never the listing's own state, so it gives the same rows
// whatever listing type the run writes. Rows follow the order of the long
// listing: the same steps over the index arrays (paired insert and delete runs
// of equal length interleaved, an insert run before the delete run opposite
// it, then the matched and reformatted pairs), with each side's whole-line
// don't-process lines right after the line they follow in their file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "DpLang.h"
#include "Driver.h"
#include "ListGen.h"
#include "PairsJson.h"
#include "RowFeed.h"

namespace kvex {

// The bytes of one input file, read ahead a window at a time. The rows ask
// for each side's lines in file order, over all sections, so each byte is
// read once and only a window is held.
class ByteWindow {
 public:
  // The len bytes at file offset ofs of the file open as fd; null (errno set)
  // when they cannot be read.
  const char* At(int fd, std::int64_t ofs, std::size_t len) {
    if (ofs >= start_ && ofs + static_cast<std::int64_t>(len) <= start_ + static_cast<std::int64_t>(have_))
      return buf_.data() + (ofs - start_);
    const std::size_t want = std::max(len, WINDOW);
    buf_.resize(want);
    start_ = ofs;
    have_ = 0;
    while (have_ < len) {
      const ssize_t r = ::pread(fd, buf_.data() + have_, want - have_,
                                static_cast<off_t>(ofs + static_cast<std::int64_t>(have_)));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        if (r == 0) errno = EIO;  // the file became shorter since it was read
        have_ = 0;
        return nullptr;
      }
      have_ += static_cast<std::size_t>(r);
    }
    return buf_.data();
  }

 private:
  static constexpr std::size_t WINDOW = 256 * 1024;  // bytes read ahead at a time
  std::vector<char> buf_;
  std::int64_t start_ = 0;  // file offset of buf_[0]
  std::size_t have_ = 0;    // bytes of buf_ that hold the file
};

// The run's sinks and what the walk carries from one section to the next.
class RowOut {
 public:
  std::vector<std::shared_ptr<RowSink>> sinks;
  std::string listing;           // the listing type asked for, before nolst became a walk
  std::int64_t block = 0;        // number of the last change block begun
  bool inBlock = false;          // the last row that counts for blocks was a change
  std::int64_t moved = 0;        // moved new lines so far
  bool begun = false;
  ByteWindow newBytes, oldBytes;

  void Emit(const Row& r) {
    for (auto& s : sinks) s->row(r);
  }
};

namespace {

// One file's side of a section walk: its chain cursor and its bytes.
class SideWalk {
 public:
  SideWalk(FileBk& F, bool isNew, RowOut& out)
      : F_(F), isNew_(isNew), out_(out), bytes_(isNew ? out.newBytes : out.oldBytes) {
    cur_ = F.TopWkS;
    left_ = F.WkSNum > 0 ? F.WkSNum - 1 : 0;
  }

  RowSide SideOf(const WkS* W) {
    RowSide s;
    s.line = W->RecNum;
    s.text = "";
    if (W->FileLen > 0) {
      const auto n = static_cast<std::size_t>(W->FileLen);
      if (const char* p = bytes_.At(F_.FHdl.Fd(), W->FileOfs, n)) {
        s.text = p;
        s.len = n;
      } else if (err_ == 0) {
        err_ = errno != 0 ? errno : EIO;
      }
    }
    switch (W->LnEnd) {
      case LNEND_LF: s.eol = RowEol::Lf; break;
      case LNEND_CRLF: s.eol = RowEol::CrLf; break;
      case LNEND_CR: s.eol = RowEol::Cr; break;
      case LNEND_CUT: s.cut = true; break;
      default: break;
    }
    return s;
  }

  // errno of a failed read of the file's bytes, 0 when none failed.
  int Error() const { return err_; }

  // Passes the chain up to W (its don't-process lines, and any line the
  // arrays do not hold) as ignored rows, then W itself.
  void Reach(const WkS* W) {
    while (left_ > 0 && cur_ != nullptr && cur_ != W) Ignored();
    if (left_ > 0 && cur_ == W) Step();
  }

  // The whole-line don't-process lines that stand next in the chain.
  void DpLines() {
    while (left_ > 0 && cur_ != nullptr && cur_->WkSCmt) Ignored();
  }

  // Every line not passed yet.
  void Rest() {
    while (left_ > 0 && cur_ != nullptr) Ignored();
  }

 private:
  // The line at the cursor as an ignored row of this side.
  void Ignored() {
    Row r;
    if (isNew_) {
      r.kind = RowKind::IgnoredNew;
      r.nw = SideOf(cur_);
    } else {
      r.kind = RowKind::IgnoredOld;
      r.old = SideOf(cur_);
    }
    out_.Emit(r);
    Step();
  }

  void Step() {
    cur_ = cur_->FwdLnk;
    --left_;
  }

  FileBk& F_;
  bool isNew_;
  RowOut& out_;
  ByteWindow& bytes_;
  WkS* cur_ = nullptr;
  int left_ = 0;
  int err_ = 0;
};

// The walk of one section.
class SectionRows {
 public:
  SectionRows(Run& R, RowOut& out)
      : R_(R), out_(out), n_(R.NFB, true, out), o_(R.OFB, false, out), N_(R.NFB.WkPP),
        O_(R.OFB.WkPP) {}

  // Walks the section.
  void Walk() {
    const int nHigh = N_.empty() ? -1 : R_.NFB.High;
    const int oHigh = O_.empty() ? -1 : R_.OFB.High;
    int L = 0, Rx = 0;
    n_.DpLines();
    o_.DpLines();
    while (L <= nHigh || Rx <= oHigh) {
      const int startL = L, startR = Rx;
      if (L <= nHigh && Rx <= oHigh && Unmatched(N_, L) && Unmatched(O_, Rx) &&
          RunLen(N_, L) == RunLen(O_, Rx)) {
        const int n = RunLen(N_, L);
        for (int i = 0; i < n && L <= nHigh && Rx <= oHigh; ++i) {
          NewAlone(L++);
          OldAlone(Rx++);
        }
      }
      if (L <= nHigh && Unmatched(N_, L)) {
        const int n = RunLen(N_, L);
        for (int i = 0; i < n && L <= nHigh; ++i) NewAlone(L++);
      }
      if (Rx <= oHigh && Unmatched(O_, Rx)) {
        const int n = RunLen(O_, Rx);
        for (int i = 0; i < n && Rx <= oHigh; ++i) OldAlone(Rx++);
      }
      while (L <= nHigh && Rx <= oHigh && !Unmatched(N_, L) && !Unmatched(O_, Rx)) Pair(L++, Rx++);
      if (L == startL && Rx == startR) break;  // a record that fits no step: see below
    }
    // Lines the steps could not place are still rows, each once.
    while (L <= nHigh) NewAlone(L++);
    while (Rx <= oHigh) OldAlone(Rx++);
    n_.Rest();
    o_.Rest();
    if (n_.Error() != 0) Fail(R_.NFB, n_.Error());
    if (o_.Error() != 0) Fail(R_.OFB, o_.Error());
  }

 private:
  static bool Unmatched(const std::vector<WkS*>& a, int i) {
    return !a[static_cast<std::size_t>(i)]->WkSMat;
  }
  static int RunLen(const std::vector<WkS*>& a, int i) {
    const int n = a[static_cast<std::size_t>(i)]->ItemLen;
    return n > 0 ? n : 1;  // every run's first line counts itself
  }

  // A file whose bytes could not be read again ends the run as a read error.
  void Fail(const FileBk& F, int err) {
    if (R_.M.RetCode == CMPOK) R_.M.RetCode = &F == &R_.NFB ? ERR_NEW_F_OPEN : ERR_OLD_F_OPEN;
    ReportFault(R_, F.FName + ": read error: " + std::strerror(err));
  }

  void Change(Row& r) {
    if (!out_.inBlock) {
      ++out_.block;
      out_.inBlock = true;
    }
    r.block = out_.block;
    out_.Emit(r);
  }

  void NewAlone(int i) {
    const WkS* W = N_[static_cast<std::size_t>(i)];
    n_.Reach(W);
    Row r;
    r.nw = n_.SideOf(W);
    if (W->WkSMoved && W->MchIdx >= 0 && static_cast<std::size_t>(W->MchIdx) < O_.size()) {
      r.kind = RowKind::MovedInsert;
      r.partner = O_[static_cast<std::size_t>(W->MchIdx)]->RecNum;
      ++out_.moved;
    } else {
      r.kind = RowKind::Insert;
    }
    Change(r);
    n_.DpLines();
  }

  void OldAlone(int i) {
    const WkS* W = O_[static_cast<std::size_t>(i)];
    o_.Reach(W);
    Row r;
    r.old = o_.SideOf(W);
    if (W->WkSMoved && W->MchIdx >= 0 && static_cast<std::size_t>(W->MchIdx) < N_.size()) {
      r.kind = RowKind::MovedDelete;
      r.partner = N_[static_cast<std::size_t>(W->MchIdx)]->RecNum;
    } else {
      r.kind = RowKind::Delete;
    }
    Change(r);
    o_.DpLines();
  }

  void Pair(int i, int j) {
    const WkS* L = N_[static_cast<std::size_t>(i)];
    const WkS* O = O_[static_cast<std::size_t>(j)];
    n_.Reach(L);
    o_.Reach(O);
    Row r;
    r.nw = n_.SideOf(L);
    r.old = o_.SideOf(O);
    if (L->WkSRefm) {
      r.kind = RowKind::Reformat;
      Change(r);
    } else {
      r.kind = RowKind::Match;
      out_.inBlock = false;
      out_.Emit(r);
    }
    n_.DpLines();
    o_.DpLines();
  }

  Run& R_;
  RowOut& out_;
  SideWalk n_, o_;
  const std::vector<WkS*>& N_;
  const std::vector<WkS*>& O_;
};

const char* ListingName(const MS& M) {
  if (M.NoListL) return "nolst";
  if (M.LongL) return "long";
  if (M.DeltaL) return "delta";
  if (M.OvSumL) return "ovsum";
  if (M.CntlL) return "cntl";
  if (M.RevdL) return "revdel";
  return "chng";
}

// The don't-process option in force by its keyword: the summary's name,
// but for Delphi comments, which the summary prints as "dpdl".
const char* DpName(const MS& M) {
  const char* n = DpOptName(M);
  return n != nullptr && std::strcmp(n, "dpdl") == 0 ? "ddlc" : n;
}

// The literals of OptLit, as the summary prints them, one word each. A
// literal may hold a blank only as the character of subc="x".
std::vector<std::string> Literals(const MS& M) {
  std::vector<std::string> out;
  const std::string lit(M.OptLit, static_cast<std::size_t>(M.OptLitIdx));
  std::size_t i = 0;
  while (i < lit.size()) {
    while (i < lit.size() && lit[i] == BLKCHAR) ++i;
    if (i >= lit.size()) break;
    std::size_t j = i;
    if (lit.compare(i, 6, "subc=\"") == 0 && i + 8 <= lit.size()) {
      j = i + 8;
    } else {
      while (j < lit.size() && lit[j] != BLKCHAR) ++j;
    }
    out.push_back(lit.substr(i, j - i));
    i = j;
  }
  return out;
}

RowFile FileOf(const FileBk& F) {
  RowFile f;
  f.name = F.FName;
  struct stat st {};
  if (F.FHdl.IsOpen() && ::fstat(F.FHdl.Fd(), &st) == 0) {
    f.size = static_cast<std::int64_t>(st.st_size);
    f.mtime = static_cast<std::int64_t>(st.st_mtime);
    f.hasMtime = true;
  }
  return f;
}

}  // namespace

const char* RowKindName(RowKind k) {
  switch (k) {
    case RowKind::Match: return "match";
    case RowKind::Reformat: return "reformat";
    case RowKind::Insert: return "insert";
    case RowKind::Delete: return "delete";
    case RowKind::MovedInsert: return "moved-insert";
    case RowKind::MovedDelete: return "moved-delete";
    case RowKind::IgnoredNew: return "ignored-new";
    case RowKind::IgnoredOld: return "ignored-old";
  }
  return "match";
}

const char* RowEolName(RowEol e) {
  switch (e) {
    case RowEol::None: return "none";
    case RowEol::Lf: return "lf";
    case RowEol::CrLf: return "crlf";
    case RowEol::Cr: return "cr";
  }
  return "none";
}

void AttachRowSink(Run& R, std::shared_ptr<RowSink> sink) {
  if (!R.Rows) R.Rows = std::make_shared<RowOut>();
  R.Rows->sinks.push_back(std::move(sink));
}

bool RowsPrepare(Run& R) {
  MS& M = R.M;
  if (!M.PairsFName.empty()) {
    const std::string& p = M.PairsFName;
    // The data file must never take the place of an input (checked again
    // when it is put in place).
    if (SameFile(p, R.NFB.FName) || SameFile(p, R.OFB.FName)) {
      M.RetCode = ERR_OUT_F_OPEN;
      ReportFault(R, "the pairs file " + p + " is one of the input files");
      return false;
    }
    AttachRowSink(R, std::make_shared<PairsJsonWriter>(p, [&R](const std::string& name) {
      return SameFile(name, R.NFB.FName) || SameFile(name, R.OFB.FName);
    }));
  }
  if (!R.Rows) return true;
  R.Rows->listing = ListingName(M);
  // Without a listing file the sections are still classified and walked as a
  // long listing does, writing nothing, so the rows and totals are complete.
  if (M.NoListL) {
    M.NoListL = false;
    M.LongL = true;
    M.NoListFile = true;
  }
  return true;
}

bool RowsBegin(Run& R) {
  if (!R.Rows) return true;
  const MS& M = R.M;
  // Nor of the listing, which now exists under its final name.
  if (!M.PairsFName.empty() && M.OutFHdl.IsOpen() &&
      (SameFile(M.PairsFName, M.OutFName) || FullPath(M.PairsFName) == FullPath(M.OutFName))) {
    R.M.RetCode = ERR_OUT_F_OPEN;
    ReportFault(R, "the pairs file " + M.PairsFName + " is the listing file");
    return false;
  }
  RowRunInfo info;
  info.newFile = FileOf(R.NFB);
  info.oldFile = FileOf(R.OFB);
  info.listing = R.Rows->listing;
  info.keywords = Literals(M);
  // "dauto" is named with what it chose, as the summary names it.
  if (M.DpAuto) info.keywords.emplace_back("dauto");
  if (const char* dp = DpName(M)) info.keywords.emplace_back(dp);
  info.xtab = M.XTabChar ? M.XTabVal : -1;
  R.Rows->begun = true;
  for (auto& s : R.Rows->sinks) {
    if (!s->begin(info)) {
      R.M.RetCode = ERR_OUT_F_OPEN;
      ReportFault(R, s->errorText());
      return false;
    }
  }
  return true;
}

void RowsSection(Run& R) {
  if (!R.Rows || !R.Rows->begun || R.M.RetCode != CMPOK) return;
  SectionRows(R, *R.Rows).Walk();
}

void RowsEnd(Run& R, const std::string& endMessage) {
  if (!R.Rows) return;
  const MS& M = R.M;
  if (M.RetCode != CMPOK || !R.Rows->begun) {
    for (auto& s : R.Rows->sinks) s->abandon();
    return;
  }
  RowTotals t;
  t.newLines = M.NewTot;
  t.oldLines = M.OldTot;
  t.matched = M.MatTot;
  t.reformatted = M.RefmTot;
  t.inserted = M.InsTot;
  t.deleted = M.DelTot;
  t.moved = R.Rows->moved;
  t.dpNew = M.DpNLnTot;
  t.dpNewPartial = M.DpNPLnTot;
  t.dpOld = M.DpOLnTot;
  t.dpOldPartial = M.DpOPLnTot;
  t.pairChanges = M.PairChng;
  t.endMessage = endMessage;
  t.returnCode = M.RetCode;
  for (auto& s : R.Rows->sinks) {
    if (!s->end(t)) {
      R.M.RetCode = ERR_OUT_F_OPEN;
      ReportFault(R, s->errorText());
    }
  }
}

}  // namespace kvex

// The run of one comparison: opening the listing and the input files, the
// section loop that reads both files in sections of at most 8000 lines, the
// release of each section, and the end message.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "FailText.h"
#include "RowFeed.h"
#include <cstdio>

#include "DpLang.h"
#include "Driver.h"
#include "Filters.h"
#include "FindMch.h"
#include "LinkOrder.h"
#include "ListGen.h"
#include "ReadShort.h"
#include "Reader.h"
#include "TextBack.h"
#include "TwinPrep.h"
#include "kvexeng.h"

namespace kvex {

namespace {

constexpr const char* DEFAULTOUT = "Korvex.Del";
constexpr const char* UPDPREFIX = "./ * ";  // error lines of the update listing are comments
constexpr const char* ERROR01 =
    "ERROR01: Insufficient space for buffers available. Abort initialization. ";
constexpr const char* ERROR02 = "ERROR02: New file name or path in error. Name follows. ";
constexpr const char* ERROR03 = "ERROR03: Old file name or path in error. Name follows.";
constexpr const char* INFDIFF =
    " INFORM01: The processed files have differences            .";
constexpr const char* INFFILT =
    " INFORM01: The processed files compare as filtered equivalent files. ";
constexpr const char* INFEQU = " INFORM01: The processed files compare as equivalent files. ";
constexpr const char* UPDMSGHEAD = "./ *       ";  // replaces " INFORM01: " in the update listing
constexpr std::size_t MSGHEADLEN = 11;
constexpr std::size_t FIRSTLINEREAD = 256;  // bytes read for a "#!" line

std::string Prefix(const MS& M) { return M.RevdL ? UPDPREFIX : ""; }

// Writes the ERROR01 line and sets the allocation failure code.
void AllocFailed(Run& R) {
  R.M.RetCode = ERR_F_ALLOC;
  PutOutMsg(R, (Prefix(R.M) + ERROR01).c_str());
  ReportFault(R, "not enough memory for the comparison");
}

// Writes the error lines of an input that cannot be read, Error and its full
// path, and sets code unless an earlier fault set one.
void InputError(Run& R, const FileBk& F, const char* Error, std::uint16_t code) {
  if (R.M.RetCode == CMPOK) R.M.RetCode = code;
  const std::string p = Prefix(R.M);
  PutOutMsg(R, (p + Error).c_str());
  PutOutMsg(R, (p + FullPath(F.FName)).c_str());
}

// Opens one input file. On success the name becomes the full path and the
// date stamp is taken from the file's status; on failure nothing is written
// yet (the listing is opened after the inputs).
bool OpenInput(FileBk& F) {
  if (!F.FHdl.Open(F.FName)) return false;
  F.FName = FullPath(F.FName);
  std::memset(F.FCreate, 0, sizeof F.FCreate);
  F.FHdl.ModTimeStamp(F.FCreate);  // an unreadable status leaves the stamp empty
  return true;
}

// The identities the listing must differ from: each opened input, and the
// file an unopened input's name leads to, if any.
std::vector<FileId> InputIds(const Run& R) {
  std::vector<FileId> ids;
  for (const FileBk* F : {&R.NFB, &R.OFB}) {
    FileId id;
    if (F->FHdl.IsOpen())
      ids.push_back(F->FHdl.Id());
    else if (IdOfName(F->FName, id))
      ids.push_back(id);
  }
  return ids;
}

// True when the listing name is the name of an input: the same file (also
// through a link or another path), or the full path of an input that was
// tried and not found, which the listing would otherwise become.
bool ListingNamesInput(const Run& R, bool oldTried) {
  const MS& M = R.M;
  FileId out;
  const bool outExists = IdOfName(M.OutFName, out);
  for (const FileBk* F : {&R.NFB, &R.OFB}) {
    // An opened input is known by its descriptor: its name is now the full
    // path, which need not lead where the name given did.
    if (F->FHdl.IsOpen()) {
      if (outExists && F->FHdl.Id() == out) return true;
      continue;
    }
    if (SameFile(M.OutFName, F->FName)) return true;
    const bool tried = F == &R.NFB || oldTried;
    if (tried && !F->FName.empty() && FullPath(M.OutFName) == FullPath(F->FName))
      return true;
  }
  return false;
}

// A failed listing write ends the run with the listing's error code.
bool ListingFailed(Run& R) {
  if (!R.M.OutFHdl.Failed()) return false;
  if (R.M.RetCode != ERR_OUT_F_OPEN) {
    R.M.RetCode = ERR_OUT_F_OPEN;
    ReportFault(R, NamedFault(R.M.OutFHdl.ErrorText(), FullPath(R.M.OutFName)));
  }
  return true;
}

// A failed read of an input ends the run: the rest of the file was not seen.
// The listing gets the error lines of a file that cannot be opened.
bool InputFailed(Run& R) {
  bool failed = false;
  for (FileBk* F : {&R.NFB, &R.OFB}) {
    if (F->RdErr == 0) continue;
    failed = true;
    const bool isNew = F == &R.NFB;
    InputError(R, *F, isNew ? ERROR02 : ERROR03, isNew ? ERR_NEW_F_OPEN : ERR_OLD_F_OPEN);
    ReportFault(R, F->FName + ": read error: " + std::strerror(F->RdErr));
    F->RdErr = 0;
  }
  return failed;
}

// After the last read of both files: an input whose size or modification
// time is not what it was when it was opened changed while it was read, so
// the result may mix two versions of it. Reported on standard error and, as
// a warning, in the summary; the run ends with that file's read-error code.
void CheckInputsUnchanged(Run& R) {
  for (FileBk* F : {&R.NFB, &R.OFB}) {
    if (F->FHdl.CheckUnchanged()) continue;
    if (R.M.RetCode == CMPOK) R.M.RetCode = F == &R.NFB ? ERR_NEW_F_OPEN : ERR_OLD_F_OPEN;
    ReportFault(R, F->FName + ": the file changed while it was read");
  }
}

// Appends w, a record whose forward link is null, to the list of F whose
// last record is Last: its back link is set whatever it held.
inline __attribute__((always_inline)) void LinkWkS(FileBk& F, WkS*& Last, WkS* w) {
  NoteLinked(F, w);
  w->BckLnk = Last;
  if (Last == nullptr)
    F.TopWkS = w;
  else
    Last->FwdLnk = w;
  Last = w;
  F.WkSNum = static_cast<std::int16_t>(F.WkSNum + 1);
}

// Appends a zero-filled record to the list of F whose last record is Last.
// Inline: the reader appends one for most lines it prepares.
inline __attribute__((always_inline)) WkS* AppendWkS(FileBk& F, WkS*& Last) {
  WkS* w = F.Arena.NewWkS();
  LinkWkS(F, Last, w);
  return w;
}

// Notes in w where the line F has just delivered stands: its line number,
// its place in the file and its line end.
inline __attribute__((always_inline)) void NotePlace(const FileBk& F, WkS* w) {
  w->RecNum = F.MRdRecNum;
  w->FileOfs = F.LnOfs;
  w->FileLen = F.LnBytes;
  w->LnEnd = F.LnEnd;
}

// True when a line of len characters just read may take the preparation of
// a twin line or offer its own (see TwinLines.h).
bool TwinsApply(const Run& R, int len) { return !R.M.DpOpts && len < TwinLines::MAXLEN; }

// Which of the run's files F is, for the twin lines.
int SideOf(const Run& R, const FileBk& F) { return &F == &R.OFB ? 1 : 0; }

// The twin of the short line of F whose text as read is the len
// characters at text (see TwinLines.h): the line after the last twin
// first, which needs no key, else the line offered with its key; null when
// there is none. key is set when it was taken.
inline __attribute__((always_inline)) const WkS* FindShortTwin(const Run& R, int side,
                                                                const char* text, int len,
                                                                std::uint64_t& key, bool& keyed) {
  if (const WkS* next = NextTwin(R.Twins, side, text, len)) return next;
  key = TwinLines::Key(text, len);
  keyed = true;
  return FindTwin(R.Twins, side, key, text, len);
}

// Prepares W, a short line of F (TwinsApply), as PrepLine would: by taking
// the preparation of a twin line of the other file when there is one, else
// by PrepLine; W is then offered to the other file's later lines unless it
// is the line after the last twin (its twin is offered, and both files'
// lines go on together there).
void PrepShortLine(Run& R, FileBk& F, WkS* W) {
  const int side = SideOf(R, F);
  std::uint64_t key = 0;
  bool keyed = false;
  const WkS* twin = FindShortTwin(R, side, W->LchP, W->UCLnLen, key, keyed);
  if (twin != nullptr)
    TakeTwinPrep(W, twin);
  else
    PrepLine(R, F, W);
  if (keyed) R.Twins.Add(side, key, W);
  R.Twins.SetLast(side, twin);
}

// Appends to F's list the record of the line F has just read, a twin of
// twin, a line of the other file (see TwinLines.h): a copy of its record
// with the line's own place; returns the shared text as read.
inline __attribute__((always_inline)) const char* AppendTwin(Run& R, FileBk& F, WkS*& Last,
                                                            int side, const WkS* twin) {
  WkS* w = F.Arena.CopyWkS(*twin);
  w->FwdLnk = nullptr;
  LinkWkS(F, Last, w);
  NotePlace(F, w);
  R.Twins.SetLast(side, twin);
  return w->RawP;
}

// Reads the next line of F into a new record and returns the line's text as
// read; the record stays empty when the file has ended or when this is the
// read past the section's last line. A kept line is read straight into its
// buffer in the section's text arena: an even size with two zero bytes to
// spare. Both files' texts share that arena, so that the memory a section's
// texts need does not depend on which file read a shared text first. A long
// line prepared as it is read is held apart and may let its text go (see
// TextBack.h).
// Inline: ReadPass calls it for every line of both files. With Mode
// PREPARED the caller vouches that this is a line of the section (n <
// MAXRDLNS) whose lines are prepared as read, without a filter: the
// compiler then need not load those flags again after every store of a
// text, which may alias them. ANY reads the flags as they stand.
enum class ReadMode { ANY, PREPARED };
template <ReadMode Mode = ReadMode::ANY>
inline __attribute__((always_inline)) const char* ReadOne(Run& R, FileBk& F, WkS*& Last, int n) {
  constexpr bool known = Mode == ReadMode::PREPARED;
  if (!known && n >= MAXRDLNS) {
    MRead(R.M, &F);
    AppendWkS(F, Last);
    return F.RdBufP.data();
  }
  const bool prepared = known || F.LinesPrepared;
  const bool filtered = !known && R.M.DpOpts;
  if (prepared) MakeHoldRoom(R, F);
  const int side = SideOf(R, F);
  // A line known to be compared is prepared while it is still in the cache;
  // a short one may be the twin of a line of the other file, whose record
  // it copies, texts and all, keeping no text of its own. The line after
  // the last twin is tried first, on the bytes in the read buffer: a line
  // made of its text needs no reading apart.
  if (prepared && !filtered) {
    const WkS* last = R.Twins.Last(side);
    const WkS* next = last != nullptr ? last->FwdLnk : nullptr;
    if (next != nullptr && next->RawP != nullptr && next->UCLnLen < TwinLines::MAXLEN &&
        MReadKnown(R.M, &F, next->RawP, next->UCLnLen))
      return AppendTwin(R, F, Last, side, next);
  }
  char* text = R.Texts.Reserve(MAXLINE + 3);
  if (!MReadShort(R.M, &F, text)) MReadInto(R.M, &F, text);
  const auto len = static_cast<std::size_t>(F.MRdLnLen);
  const bool twins = prepared && !filtered && !F.EndF && F.MRdLnLen < TwinLines::MAXLEN;
  std::uint64_t key = 0;
  bool keyed = false;
  if (twins) {
    // Only the line offered with the key is looked at: the line after the
    // last twin was tried above on the same bytes, and fails here too but
    // where the line end stood at the buffer's end (a twin missed now and
    // then is a line prepared on its own, with the same result).
    key = TwinLines::Key(text, F.MRdLnLen);
    keyed = true;
    if (const WkS* twin = FindTwin(R.Twins, side, key, text, F.MRdLnLen)) {
      R.Texts.Commit(0);
      const char* got = AppendTwin(R, F, Last, side, twin);
      if (keyed) R.Twins.Add(side, key, Last);
      return got;
    }
  }
  WkS* w = AppendWkS(F, Last);
  if (F.EndF) {
    R.Texts.Commit(0);
    return text;
  }
  const std::size_t size = 2 * ((len + 3) / 2);  // len + 2 or len + 3
  // The zero bytes up to the even size, written whole: the reservation has
  // room for them past any line.
  text[len] = text[len + 1] = text[len + 2] = '\0';
  w->UCLnLen = F.MRdLnLen;
  w->LchP = text;
  NotePlace(F, w);
  if (twins) {
    PrepLine(R, F, w);
    R.Twins.Add(side, key, w);  // a line without a twin was looked for by its key
    R.Twins.SetLast(side, nullptr);
  } else if (prepared) {
    PrepLine(R, F, w);
    if (const char* held = HoldText(R, F, w)) {
      R.Texts.Commit(0);
      return held;
    }
  }
  // A long line read before in this section lends its buffer; the filters
  // write into their texts, so with a filter every line keeps its own.
  const char* shared = nullptr;
  const bool shareable = !filtered && F.MRdLnLen >= TextShare::MINLEN;
  if (shareable) shared = R.Shared.Find(text, F.MRdLnLen);
  R.Texts.Commit(shared != nullptr ? 0 : size);
  if (shared != nullptr) {
    // The buffer is the section's, only read from here on.
    if (w->RawP == text) w->RawP = const_cast<char*>(shared);
    if (w->LchP == text) w->LchP = const_cast<char*>(shared);
    return shared;
  }
  if (shareable) R.Shared.Add(text, F.MRdLnLen);
  return text;
}

// Prepares the lines F has read so far in the section, from the first line
// on, as ProcLines would once the section is read, so that the lines that
// follow can be prepared as they are read.
void PrepareReadLines(Run& R, FileBk& F) {
  for (WkS* W = F.TopWkS; W != nullptr; W = W->FwdLnk) {
    if (W->LchP == nullptr) continue;
    if (TwinsApply(R, W->UCLnLen)) {
      PrepShortLine(R, F, W);
    } else {
      PrepLine(R, F, W);
      NoteKeptText(F, W);
    }
  }
  F.LinesPrepared = true;
}

// True when a section that turns out to hold no difference needs none of its
// line records: its lines only count as matches and no listing shows them.
// Marks the last record of each list as its end record and gives the end
// records and High the values the matcher and the listing expect.
void MarkEndRecords(Run& R) {
  FileBk& N = R.NFB;
  FileBk& O = R.OFB;
  R.NWkSP->WkSEnd = R.NWkSP->WkSBar = true;
  R.OWkSP->WkSEnd = R.OWkSP->WkSBar = true;
  R.NWkSP->MchIdx = O.WkSNum;
  R.OWkSP->MchIdx = N.WkSNum;
  R.OWkSP->HChain = O.WkSNum;
  N.High = static_cast<std::int16_t>(N.WkSNum - 2);
  O.High = static_cast<std::int16_t>(O.WkSNum - 2);
}

bool SkimAllowed(const MS& M) {
  return !M.MisMtch && !(M.LongL || M.CntlL || M.DpOpts);
}

// Gives F the single end record of a skimmed section that delivered count
// reads, so that WkSNum, High and the line numbers come out as a full read.
void EndSkimmed(FileBk& F, WkS*& Last, int count) {
  WkS* w = F.Arena.NewWkS();
  F.TopWkS = w;
  Last = w;
  F.WkSNum = static_cast<std::int16_t>(count > 0 ? count : 1);
}

// Reads the next section of both files as ReadPass does, comparing the lines
// as read but keeping no record of them. True when the section holds no
// difference, which then stands as read (end records, counts, and the one
// line mark the next section starts from); false when ReadPass has to read
// the section again (a difference or a failed read). The reads change
// nothing a second read would not repeat: runs of equal lines note no
// marks and ReadPass notes them from the section's first line, MaxLnLen and
// EarlyEof only grow.
bool SkimPass(Run& R) {
  FileBk& N = R.NFB;
  FileBk& O = R.OFB;
  MOpen(R, &N, &O);
  N.TopWkS = O.TopWkS = nullptr;
  R.NWkSP = R.OWkSP = nullptr;
  int nCount = 0;
  int oCount = 0;
  for (int n = 1; n <= MAXRDLNS && !(N.EndF && O.EndF); ++n) {
    // Plain lines on equal bytes go a buffer at a time; the read past the
    // section's last line and every other line take the steps below.
    if (const int k = MReadSameRun(R.M, &N, &O, MAXRDLNS - n, RunMarks::Skip); k > 0) {
      nCount += k;
      oCount += k;
      n += k - 1;
      continue;
    }
    const ReadSpot before = SpotOf(N);
    const bool newRead = !N.EndF;
    if (newRead) {
      MRead(R.M, &N);
      ++nCount;
    }
    if (!O.EndF) {
      ++oCount;
      // Equal bytes in both buffers: the old line is the new one.
      if (newRead && n < MAXRDLNS && MReadSame(R.M, &O, N, before)) continue;
      MRead(R.M, &O);
      if (n < MAXRDLNS && !N.EndF && !O.EndF &&
          (N.MRdLnLen != O.MRdLnLen ||
           std::memcmp(N.RdBufP.data(), O.RdBufP.data(),
                       static_cast<std::size_t>(N.MRdLnLen)) != 0))
        return false;
    }
    if (N.RdErr != 0 || O.RdErr != 0) return false;
  }
  if (nCount != oCount) return false;
  EndSkimmed(N, R.NWkSP, nCount);
  EndSkimmed(O, R.OWkSP, oCount);
  MarkEndRecords(R);
  if (N.EndF && O.EndF) {
    R.M.SeqCompF = true;
  } else {
    // The next section starts at the line read past this one's end, the only
    // mark it needs (runs of equal lines noted none).
    SkipMarksTo(&N);
    SkipMarksTo(&O);
  }
  return true;
}

// "dauto": the don't-process option of the new file's type, by its name and,
// for a name without an extension, its "#!" first line.
void ChooseDpByType(Run& R) {
  MS& M = R.M;
  std::string first;
  if (std::FILE* f = std::fopen(R.NFB.FName.c_str(), "rb")) {
    char buf[FIRSTLINEREAD];
    const std::size_t k = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    first.assign(buf, k);
    const std::size_t e = first.find_first_of("\r\n");
    if (e != std::string::npos) first.resize(e);
  }
  const char* pick = DpKeywordForFile(R.NFB.FName, first);
  if (pick != nullptr) SetDpKeyword(M, pick);
  M.DpAuto = true;  // the summary names what was chosen
  M.DpAutoPick = pick != nullptr ? pick : "";
}

}  // namespace

// Opens the listing file and both input files and allocates the run buffers;
// sets RetCode and writes the error lines on failure.
void Inita(Run& R) {
  MS& M = R.M;
  // The inputs are opened first, so that the listing can be compared with
  // the very files that will be read. The old file is not tried when the new
  // one fails.
  const bool newOpened = OpenInput(R.NFB);
  const bool oldOpened = newOpened && OpenInput(R.OFB);
  if (!M.NoListL && !M.NoListFile) {
    if (M.OutFName.size() < 2) M.OutFName = DEFAULTOUT;
    // The listing must never replace or extend an input file: the names are
    // compared first, then the opened listing with the opened inputs, which
    // holds when the name is swapped for a link in between.
    ListingOpen got = ListingOpen::IsInput;
    if (!ListingNamesInput(R, newOpened))
      got = M.OutFHdl.OpenListing(M.OutFName, M.ApndOut, InputIds(R));
    if (got == ListingOpen::IsInput) {
      M.RetCode = ERR_OUT_F_OPEN;
      ReportFault(R, "the listing file " + M.OutFName + " is one of the input files");
      return;
    }
    if (got == ListingOpen::Failed) {
      M.RetCode = ERR_OUT_F_OPEN;
      ReportFault(R, NamedFault(M.OutFHdl.ErrorText(), FullPath(M.OutFName)));
      return;
    }
  }
  PutOutMsg(R, " ");
  // A listing that cannot take its first line (a full device) fails now
  // rather than after the whole comparison.
  if (M.OutFHdl.IsOpen()) {
    M.OutFHdl.Flush();
    if (ListingFailed(R)) return;
  }

  bool allocFailed = false;
  try {
    for (FileBk* F : {&R.NFB, &R.OFB}) {
      F->Buf1.assign(MAXBUF, 0);
      F->RdBufP.assign(MAXLINE + 1, 0);
    }
    M.BlkLn.assign(MAXLINE, BLKCHAR);
  } catch (const std::bad_alloc&) {
    allocFailed = true;
  }
  if (M.DpAuto) ChooseDpByType(R);
  if (M.RevdL || M.CntlL) {
    M.DpVbC = M.DpCppC = M.DpSemiC = M.DpBlkLnC = M.DpRemC = false;
    M.DpLangSel = 0;
  }
  if (M.DpDLC || M.DpVbC || M.DpVbFS || M.DpVbFC || M.DpCppC || M.DpBlkLnC || M.DpSemiC ||
      M.DpRemC || M.DpPdsC || M.DpLangSel != 0) {
    M.DpOpts = true;
    try {
      M.DpLnSv.assign(MAXLINE, 0);
    } catch (const std::bad_alloc&) {
      allocFailed = true;
    }
  }
  if (allocFailed) {
    AllocFailed(R);
    return;
  }
  // Started from a terminal, the caller sees the cause besides the code.
  if (!newOpened) {
    if (R.glpComP == nullptr) ReportFault(R, InputOpenFault("new", R.NFB.FName));
    InputError(R, R.NFB, ERROR02, ERR_NEW_F_OPEN);
  } else if (!oldOpened) {
    if (R.glpComP == nullptr) ReportFault(R, InputOpenFault("old", R.OFB.FName));
    InputError(R, R.OFB, ERROR03, ERR_OLD_F_OPEN);
  }
}

// Compares the files section by section until both have ended.
void ProcSeq(Run& R) {
  MS& M = R.M;
  M.SeqCompF = false;
  M.FTimeH = false;
  while (!M.SeqCompF) {
    M.ListF = false;
    R.NFB.FStNum = R.NFB.LStNum;
    R.OFB.FStNum = R.OFB.LStNum;
    try {
      // Until the first difference a section is first read without keeping
      // its lines; only a section that differs is read again in full.
      // Rows are made of every section's records.
      if (!SkimAllowed(M) || R.Rows || !SkimPass(R)) {
        if (R.NFB.RdErr == 0 && R.OFB.RdErr == 0) {
          FreeIoAreas(R);
          ReadPass(R);
        }
      }
      if (InputFailed(R)) {
        FreeIoAreas(R);
        return;
      }
      if (M.SeqCompF) CheckInputsUnchanged(R);
      if (M.MisMtch) {
        ProcLines(R);
        FindMch(&R.M, &R.NFB, &R.OFB);
      }
      ListGen(R);
      RowsSection(R);
    } catch (const std::bad_alloc&) {
      FreeIoAreas(R);
      AllocFailed(R);
      return;
    }
    R.NFB.LStNum += R.NFB.WkSNum - 1;
    R.OFB.LStNum += R.OFB.WkSNum - 1;
    FreeIoAreas(R);
    if (InputFailed(R) || ListingFailed(R)) return;
  }
}

// Reads the next section of both files into their line lists, each ended by
// an end record, and notes whether the lines as read differ.
void ReadPass(Run& R) {
  MS& M = R.M;
  FileBk& N = R.NFB;
  FileBk& O = R.OFB;
  MOpen(R, &N, &O);
  N.WkSNum = 0;
  O.WkSNum = 0;
  N.TopWkS = O.TopWkS = nullptr;
  R.NWkSP = R.OWkSP = nullptr;
  // After the first difference every section is matched: its lines are
  // prepared as they are read. A filter goes through each file's lines in
  // order with that file's comment state, which reading both files in turn
  // keeps; only the form section's search, whose state both files share, is
  // left to a pass over each file after the read.
  N.LinesPrepared = O.LinesPrepared = M.MisMtch && !M.DpVbFS && !M.DpVbFC;
  const char* newText = nullptr;  // the new file's line last read
  int n = 1;
  for (; n <= MAXRDLNS && !(N.EndF && O.EndF); ++n) {
    // Once the section differs and the preparation as read is settled,
    // nothing but the reads is left to do for each line: the loop below.
    if (M.MisMtch && (N.LinesPrepared || M.DpOpts)) break;
    if (!N.EndF) newText = ReadOne(R, N, R.NWkSP, n);
    if (!O.EndF) {
      const char* oldText = ReadOne(R, O, R.OWkSP, n);
      // The read past the section's last line keeps no text: it never
      // counts as a difference here.
      if (!M.MisMtch && !N.EndF && !O.EndF && n < MAXRDLNS) {
        if (N.MRdLnLen != O.MRdLnLen ||
            std::memcmp(newText, oldText, static_cast<std::size_t>(N.MRdLnLen)) != 0)
          M.MisMtch = true;
      }
    }
    // One file ended before the other within the section: their counts of
    // records will differ, so the section differs.
    if (!M.MisMtch && n < MAXRDLNS && N.EndF != O.EndF) M.MisMtch = true;
    // From the first difference on, the lines are prepared as they are read
    // (and long texts may be let go); the lines before it are prepared now.
    if (M.MisMtch && !N.LinesPrepared && !M.DpOpts) {
      PrepareReadLines(R, N);
      PrepareReadLines(R, O);
    }
  }
  if (N.LinesPrepared && O.LinesPrepared && !M.DpOpts) {
    for (; n < MAXRDLNS && !(N.EndF && O.EndF); ++n) {
      if (!N.EndF) ReadOne<ReadMode::PREPARED>(R, N, R.NWkSP, n);
      if (!O.EndF) ReadOne<ReadMode::PREPARED>(R, O, R.OWkSP, n);
    }
  }
  for (; n <= MAXRDLNS && !(N.EndF && O.EndF); ++n) {
    if (!N.EndF) ReadOne(R, N, R.NWkSP, n);
    if (!O.EndF) ReadOne(R, O, R.OWkSP, n);
  }
  // A file already at its end when positioned still gets its end record.
  if (R.NWkSP == nullptr) AppendWkS(N, R.NWkSP);
  if (R.OWkSP == nullptr) AppendWkS(O, R.OWkSP);
  MarkEndRecords(R);
  if (N.WkSNum != O.WkSNum) M.MisMtch = true;
  SettleTexts(R);
  if (N.EndF && O.EndF) M.SeqCompF = true;
}

// Releases the section's index arrays, line records and texts.
void FreeIoAreas(Run& R) {
  R.Shared.Reset();
  R.Twins.Reset();
  R.Texts.Release();
  for (FileBk* F : {&R.NFB, &R.OFB}) {
    F->WkPP.clear();
    F->Arena.Release();
    F->TopWkS = nullptr;
    F->LinesPrepared = false;
    F->Keep.NewSection();
    F->DpCounted = 0;
    F->DpLastCounted = nullptr;
    F->DpFound = false;
  }
  R.NWkSP = R.OWkSP = nullptr;
}

// Ends the run: after a run without error writes the end message to the
// listing and, once the listing is safely closed, to the command block;
// closes the listing and releases the run buffers.
void EndProc(Run& R) {
  MS& M = R.M;
  std::string msg;
  if (M.RetCode == CMPOK) {
    if (M.RefmTot + M.InsTot + M.DelTot != 0)
      msg = INFDIFF;
    else if (M.DpOpts || M.IgCase || M.RefmOv)
      msg = INFFILT;
    else
      msg = INFEQU;
    if (M.RevdL) msg.replace(0, MSGHEADLEN, UPDMSGHEAD);
    PutOutMsg(R, msg.c_str());
  }
  if (M.OutFHdl.IsOpen()) M.OutFHdl.Close();
  ListingFailed(R);
  if (M.ChngL) {
    M.CStkArr.clear();
    M.CStkArr.shrink_to_fit();
    M.CStkMatch.clear();
    M.CStkMatch.shrink_to_fit();
  }
  M.BlkLn.clear();
  M.BlkLn.shrink_to_fit();
  M.DpLnSv.clear();
  M.DpLnSv.shrink_to_fit();
  RowsEnd(R, M.RetCode == CMPOK ? msg.substr(MSGHEADLEN) : std::string());
  if (M.RetCode == CMPOK) SetCmdText(R, msg.substr(MSGHEADLEN));
}

// Ends a run that an exception broke off: a run that had not failed yet
// fails with the allocation code and its ERROR01 line, which goes after
// everything the listing already holds, so that no listing stops in the
// middle without saying why; the listing is then closed and the command
// block keeps the unexpected-error text.
void AbortRun(Run& R) {
  MS& M = R.M;
  if (M.RetCode == CMPOK) {
    M.RetCode = ERR_F_ALLOC;
    M.NewPgF = false;  // no page header in front of the error line
    try {
      PutOutMsg(R, (Prefix(M) + ERROR01).c_str());
    } catch (...) {
      // Nothing more can be said in the listing; closing it still writes
      // out what it holds.
    }
  }
  if (M.OutFHdl.IsOpen()) M.OutFHdl.Close();
  R.NFB.FHdl.Close();
  R.OFB.FHdl.Close();
  SetCmdText(R, UNEXPECTEDMSG);
}

}  // namespace kvex

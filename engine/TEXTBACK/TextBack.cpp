#include "TextBack.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "Driver.h"
#include "Filters.h"

namespace kvex {

static_assert(READCUT == MAXLINE, "the read back cuts lines where the reader does");
static_assert(TextKeep::SLOTBYTES >= static_cast<std::size_t>(MAXLINE) + 3,
              "a held text has room for a longest line and its zero padding");

namespace {

// The reader's tab width in force, 0 when tabs are kept.
int TabWidth(const MS& M) { return M.XTabChar && M.XTabVal > 0 ? M.XTabVal : 0; }

// The fingerprint of a prepared line's compressed text: the hash the matcher
// keys its table with, which a long line got when it was prepared.
std::uint64_t Fingerprint(const WkS* W) {
  return W->CmpHashSet || W->CmpForm != CMPFORM_PACKED ? W->CmpHash
                                                       : TextHash64(W->LchP, W->CLnLen);
}

FileBk& Other(Run& R, const FileBk& F) { return &F == &R.NFB ? R.OFB : R.NFB; }

// A read back that did not get the line's bytes: the file changed after it
// was read, or could not be read. Said once per file: a change through the
// check after the last read when that check is still to come, else here.
void ReadBackFailed(Run& R, FileBk& F, int err) {
  if (F.Keep.Failed) return;
  F.Keep.Failed = true;
  const bool known = F.FHdl.ChangedWhileRead();
  const bool changed = !F.FHdl.CheckUnchanged();
  if (known || (changed && !R.M.SeqCompF)) return;
  if (R.M.RetCode == CMPOK) R.M.RetCode = &F == &R.NFB ? ERR_NEW_F_OPEN : ERR_OLD_F_OPEN;
  ReportFault(R, F.FName + (changed ? std::string(": the file changed while it was read")
                                    : std::string(": read error: ") +
                                          std::strerror(err != 0 ? err : EIO)));
}

// Makes the len bytes at text (zero-padded past them) W's text in the
// section's texts: one buffer for equal long texts, as when read.
void KeepText(Run& R, WkS* W, const char* text) {
  const auto len = static_cast<std::size_t>(W->RawLen);
  const char* kept = R.Shared.Find(text, W->RawLen);
  if (kept == nullptr) {
    char* copy = R.Texts.CopyText(text, len, 2 * ((len + 3) / 2));
    R.Shared.Add(copy, W->RawLen);
    kept = copy;
  }
  W->RawP = W->LchP = const_cast<char*>(kept);  // only read from here on
}

void LetGo(FileBk& F, WkS* W) {
  W->RawP = W->LchP = nullptr;
  W->TextOut = true;
  ++F.Keep.Out;
}

// Decides on the line whose text slot k of F holds: kept when the other
// file has a line of its fingerprint so far, else let go.
void Decide(Run& R, FileBk& F, int k) {
  TextKeep& K = F.Keep;
  WkS* W = K.Held[static_cast<std::size_t>(k)];
  if (W == nullptr) return;
  K.Held[static_cast<std::size_t>(k)] = nullptr;
  if (Other(R, F).Keep.Seen.Contains(W->CmpHash))
    KeepText(R, W, W->RawP);
  else
    LetGo(F, W);
}

// Reads W's text back from F and keeps it.
void BringBack(Run& R, FileBk& F, WkS* W) {
  char text[TextKeep::SLOTBYTES];
  errno = 0;
  F.Keep.ReadBack = true;
  if (!F.Keep.Back.Text(F.FHdl.Fd(), W->FileOfs, W->FileLen, TabWidth(R.M), W->RawLen, text))
    ReadBackFailed(R, F, errno);
  const auto len = static_cast<std::size_t>(W->RawLen);
  std::memset(text + len, 0, 3);
  W->TextOut = false;
  --F.Keep.Out;
  KeepText(R, W, text);
}

// Brings back the let-go lines of F whose fingerprint the other file has.
void SettleFile(Run& R, FileBk& F) {
  const FpSet& other = Other(R, F).Keep.Seen;
  WkS* W = F.TopWkS;
  for (int n = 0; n < F.WkSNum - 1 && W != nullptr && F.Keep.Out > 0; ++n, W = W->FwdLnk)
    if (W->TextOut && other.Contains(W->CmpHash)) BringBack(R, F, W);
}

}  // namespace

void DecideOldest(Run& R, FileBk& F) { Decide(R, F, F.Keep.Next); }

const char* HoldLongText(Run& R, FileBk& F, WkS* W) {
  if (R.M.DpOpts || W->LchP == nullptr || W->CLnLen < TEXTOUTWORDS) return nullptr;
  TextKeep& K = F.Keep;
  W->CmpHash = Fingerprint(W);
  K.Seen.Insert(W->CmpHash);
  if (!K.Ring) K.Ring.reset(new char[TextKeep::RINGSLOTS * TextKeep::SLOTBYTES]);
  char* slot = K.Ring.get() + static_cast<std::size_t>(K.Next) * TextKeep::SLOTBYTES;
  const auto len = static_cast<std::size_t>(W->RawLen);
  std::memcpy(slot, W->RawP, len);
  std::memset(slot + len, 0, 3);
  W->RawP = W->LchP = slot;
  K.Held[static_cast<std::size_t>(K.Next)] = W;
  K.Next = (K.Next + 1) % TextKeep::RINGSLOTS;
  return slot;
}

void NoteLongKeptText(FileBk& F, WkS* W) {
  if (W->LchP == nullptr || W->CLnLen < TEXTOUTWORDS) return;
  W->CmpHash = Fingerprint(W);
  F.Keep.Seen.Insert(W->CmpHash);
}

void SettleTexts(Run& R) {
  for (FileBk* F : {&R.NFB, &R.OFB})
    for (int k = 0; k < TextKeep::RINGSLOTS; ++k) Decide(R, *F, k);
  for (FileBk* F : {&R.NFB, &R.OFB})
    if (F->Keep.Out > 0) SettleFile(R, *F);
}

const char* TextAsRead(Run& R, FileBk& F, const WkS* W, int chars, char* buf) {
  if (!W->TextOut) return W->LchP;
  errno = 0;
  F.Keep.ReadBack = true;
  if (!F.Keep.Back.Text(F.FHdl.Fd(), W->FileOfs, W->FileLen, TabWidth(R.M), chars, buf))
    ReadBackFailed(R, F, errno);
  return buf;
}

void CheckReadBackFiles(Run& R) {
  for (FileBk* F : {&R.NFB, &R.OFB}) {
    if (!F->Keep.ReadBack || F->Keep.Failed || F->FHdl.ChangedWhileRead()) continue;
    if (F->FHdl.CheckUnchanged()) continue;
    F->Keep.Failed = true;
    if (R.M.RetCode == CMPOK) R.M.RetCode = F == &R.NFB ? ERR_NEW_F_OPEN : ERR_OLD_F_OPEN;
    ReportFault(R, F->FName + ": the file changed while it was read");
  }
}

}  // namespace kvex

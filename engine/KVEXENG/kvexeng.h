// Data model of the compare engine: the run-state record MS, the file record
// FileBk, the line record WkS, and the Run object that holds one comparison.
//
// The records keep their historical field names and widths where the width is
// observable (hashes, check values, line indexes); memory is owned by RAII
// members so that a run leaves nothing behind on any path, and all state of a
// comparison lives in one Run object so that many runs fit in one process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Arena.h"
#include "Platform.h"
#include "TextShare.h"

namespace kvex {

// ---- Named limits and characters -------------------------------------------
// Lines of one section of each file. A build may set another size
// (KVEX_SECTION_LINES); the fuzz build does, so that short inputs reach the
// paths of many sections, of section cuts and of the matcher's work bound.
// Everything sized by a section follows from this one number.
#ifndef KVEX_SECTION_LINES
#define KVEX_SECTION_LINES 8000
#endif
inline constexpr int SECTIONLINES = KVEX_SECTION_LINES;
// Line indexes and counts of a section are 16-bit fields of the records.
static_assert(SECTIONLINES >= 2 && SECTIONLINES <= 32000, "a section holds 2 to 32000 lines");
inline constexpr int MAXRDLNS = SECTIONLINES + 1;  // line records per file and section (lines + end record)
inline constexpr int MAXLINE = 1024;   // longest line in characters
inline constexpr int MAXBUF = 32256;   // bytes of each input file's read buffer
// Offsets into the read buffer (CurOfs, FRdSz) are 16-bit.
static_assert(MAXBUF <= 65535, "read-buffer offsets are 16-bit");
// A line fits the read buffer with its line end, so one read always holds it.
static_assert(MAXLINE + 2 <= MAXBUF, "a whole line and its line end fit one read buffer");
inline constexpr int MAXHASH = 8192;   // buckets of the matcher's hash table
inline constexpr int MAXSTK = 7;       // lines held by the change listing's context stack
inline constexpr int SPANHIGH = 9;     // last usable entry of the span list
inline constexpr int FPMINCT = 4;      // least run length the first pass bridges
inline constexpr int NOTSETUP = -1;    // line index field not yet set
inline constexpr char LISTSUB = 46;    // default substitution character '.'
inline constexpr char TABCHAR = 9;
inline constexpr char LFCHAR = 10;
inline constexpr char CRCHAR = 13;
inline constexpr char EOFCHAR = 26;
inline constexpr char BLKCHAR = 32;

inline constexpr int LINEOUTLEN = 132;  // width of a composed listing line

// Return codes of a run.
inline constexpr std::uint16_t CMPOK = 0;
inline constexpr std::uint16_t ERR_OLD_F_OPEN = 8;
inline constexpr std::uint16_t ERR_NEW_F_OPEN = 16;
inline constexpr std::uint16_t ERR_OUT_F_OPEN = 24;
inline constexpr std::uint16_t ERR_F_ALLOC = 32;
inline constexpr std::uint16_t ERR_BLOCK = 40;        // "adr=" names no usable command block
inline constexpr std::uint16_t ERR_EMPTY_CMDLN = 99;  // empty command line

// What a prepared line's LchP holds for the matcher: its compressed text, or
// its text as read, to be compressed (and folded) where it is compared. Long
// lines with blanks keep no compressed copy, so that a section of them is
// held about once rather than twice.
enum : std::uint8_t { CMPFORM_PACKED = 0, CMPFORM_RAW, CMPFORM_RAWFOLD };

// How the reader ended a delivered line: its line end, none (the file's
// last line), or cut at MAXLINE characters with the physical line going on.
enum : std::uint8_t { LNEND_NONE = 0, LNEND_LF, LNEND_CRLF, LNEND_CR, LNEND_CUT };

// Comment state of the C++ and Delphi filters, carried from line to line.
struct CmtState {
  bool StrOn = false;
  bool SAstCmt = false;
  bool PAstCmt = false;
  bool BrackCmt = false;
  // The language filters' state at a line end: what is still open there and
  // how it closes (see DPLANG/DpLang.h).
  std::uint8_t LOpen = 0;    // 0 nothing, else a DpOpen value
  char LClose = 0;           // the closing quote, or the bracket kind
  std::uint8_t LLevel = 0;   // long-bracket level, triple quotes, delimiter length
  bool LEscapes = false;     // backslash escapes apply inside the open string
  char LDelim[16] = {};      // a raw string's delimiter
};

// ---- WkS: one line of a section --------------------------------------------
struct WkS {
  WkS* FwdLnk = nullptr;  // next record; null after the end record
  WkS* BckLnk = nullptr;  // previous record
  char* LchP;                 // text as read, later the compressed text
  char* LPartCP = nullptr;    // old lines: full text of a matched line blanked for the reformat test
  char* RawP = nullptr;       // the text as read, kept for the listing when the line is prepared
  std::int16_t RawLen = 0;    // its characters
  union {
    std::int16_t UCLnLen;     // characters, as read
    std::int16_t CLnLen;      // 16-bit words, after compression
  };
  bool WkSEnd = false;
  bool WkSMat = false;
  bool WkSNoMat = false;
  bool WkSRefm = false;
  bool WkSBar = false;
  bool WkSMoved = false;
  bool WkSCmt = false;
  bool WkSPCmt = false;
  bool WkSVbFL = false;
  std::int16_t MchIdx = 0;
  union {
    std::int16_t HChain;      // old lines: next old line with identical text
    std::int16_t ItemLen;     // first line of a change run: its length
  };
  std::uint16_t HashVal = 0;
  std::int64_t RecNum = 0;     // line number in its file (64-bit: files of any length)
  // Where the compare phase found the line's comment part to start (the
  // lowest position marked), -1 when none; and the file's comment state
  // that stood before this line.
  std::int16_t CmtOfs = -1;
  CmtState CmtBefore{};
  // Where the line's bytes stand in its file (its text before tab expansion
  // and without its line end) and how the line ended, for the row output.
  std::int64_t FileOfs = 0;
  std::int16_t FileLen = 0;
  std::uint8_t LnEnd = LNEND_NONE;
  std::uint8_t CmpForm = CMPFORM_PACKED;  // what LchP holds once prepared
  std::uint64_t CmpHash = 0;  // TextHash64 of the compressed text, when LchP holds the text as read

  WkS() : LchP(nullptr), UCLnLen(0), HChain(0) {}
};
// Records live in the section arena, which frees their memory without
// running destructors; indexes into a section (MchIdx, WkSNum) are 16-bit.
static_assert(std::is_trivially_destructible_v<WkS>, "line records are freed with their arena");
static_assert(MAXRDLNS <= 32767, "record indexes of a section are 16-bit");

// ---- FileBk: one input file --------------------------------------------------
struct FileBk {
  bool EndF = false;      // the reader found no further line
  bool LinesPrepared = false;  // the section's lines were prepared as they were read
  // What the don't-process preparation of the section's lines found so far:
  // the lines that stay in the comparison, the last of them, and whether a
  // whole-line don't-process line was among the lines.
  int DpCounted = 0;
  WkS* DpLastCounted = nullptr;
  bool DpFound = false;
  bool EarlyEof = false;  // an EOF character ended the input early or was kept
  CmtState Cmt{};         // StrOn, SAstCmt, PAstCmt, BrackCmt
  std::string FName;      // name from the command line, then the full path
  InFile FHdl;            // open input file (read only)
  char FCreate[18] = {};  // "(mm/dd/yy hh:mm) " or empty
  std::vector<WkS*> WkPP; // the section's index array (empty when not built)
  WkS* TopWkS = nullptr;  // first record of the section's line list
  std::vector<unsigned char> Buf1;  // read buffer of MAXBUF bytes
  std::vector<char> RdBufP;         // line buffer, MAXLINE + 1 bytes
  std::int16_t MRdLnLen = 0;
  std::int64_t MRdRecNum = 0;
  std::int16_t MaxLnLen = 0;
  std::int16_t WkSNum = 0;
  std::uint16_t FRdSz = 0;
  std::uint16_t CurOfs = 0;
  std::int16_t High = 0;
  std::int64_t LStNum = 0;
  std::int64_t FStNum = 0;
  SectionArena Arena;     // the section's records and texts
  // Where the lines start in the file, so that positioning at a line seeks
  // there instead of reading the file again from its first byte. The reader's
  // state between two lines is only the offset of the next byte: line ends,
  // the 1024-character cut and the end-of-file character are decided from
  // the bytes that follow it. Marks[k] is the offset at which line
  // MarkBase + k + 1 starts; marks are added as lines are delivered.
  std::int64_t FilePos = 0;          // file offset just past the bytes held in Buf1
  std::int64_t MarkBase = 0;         // line number before the first mark
  std::vector<std::int64_t> Marks;   // offsets of the lines from MarkBase + 1 on
  int RdErr = 0;          // errno of a failed read or positioning; the reader then ends the file
  // The line delivered by the last MRead: file offset and count of its bytes
  // (line end excluded) and how it ended.
  std::int64_t LnOfs = 0;
  std::int16_t LnBytes = 0;
  std::uint8_t LnEnd = LNEND_NONE;

  // Convenience accessors for the comment-state flags.
  bool& StrOn() { return Cmt.StrOn; }
  bool& SAstCmt() { return Cmt.SAstCmt; }
  bool& PAstCmt() { return Cmt.PAstCmt; }
  bool& BrackCmt() { return Cmt.BrackCmt; }
};

using cstk = std::array<char, LINEOUTLEN>;

// A match line of the change listing not yet composed: the pair and whether
// it is the first line of its run (L null: no such line).
struct HeldMatch {
  WkS* L = nullptr;
  WkS* R = nullptr;
  bool first = false;
};

// ---- MS: the run state --------------------------------------------------------
struct MS {
  bool RdPEof = false;
  bool RefmOv = false;
  bool FMvLns = false;
  bool ApndOut = false;
  bool OvSumL = false, DeltaL = false, ChngL = false, LongL = false, RevdL = false,
       CntlL = false, NoListL = false;
  bool NoSS = false;
  bool LoRefm = false;
  bool LPageHdr = false;
  bool DpOpts = false;
  bool DpDLC = false, DpVbC = false, DpVbFS = false, DpVbFC = false, DpCppC = false,
       DpBlkLnC = false, DpSemiC = false, DpRemC = false, DpPdsC = false;
  // A language filter in force (a DpLang value, 0 for none); "dauto" asks
  // for the filter of the new file's type, and DpAutoPick names what it
  // chose (empty: nothing fitted).
  std::uint8_t DpLangSel = 0;
  bool DpAuto = false;
  std::string DpAutoPick;
  bool IgCase = false;
  bool XTabChar = false;
  bool XDpL = false;
  bool Max80L = false;
  bool SeqCompF = false;
  bool MisMtch = false;
  bool ListF = false;
  bool FTimeH = false;
  bool NewPgF = false;
  bool TrailPurge = false, TrailMsg = false;
  bool VbFormEndFnd = false;

  char SubChar = LISTSUB;
  std::int16_t XTabVal = 0;
  std::uint16_t RetCode = 0;
  std::uint16_t NewHashV = 0;
  char SumType[5] = {};
  char OptLit[120] = {};
  std::string OutFName;
  OutFile OutFHdl;          // listing file; not open when no listing is written
  std::int16_t OptLitIdx = 0;
  std::int16_t CStkIdx = 0;
  std::int16_t CStkTop = 0;    // place in CStkArr of the context stack's first entry (a ring)
  std::int16_t VbBeginCnt = 0;
  std::vector<cstk> CStkArr;   // context stack, MAXSTK entries once allocated
  std::vector<HeldMatch> CStkMatch;  // per entry: a match line to compose when written
  std::vector<char> BlkLn;     // MAXLINE blanks
  std::vector<char> DpLnSv;    // MAXLINE save area (don't-process options only)
  // Line counts of the whole run, 64-bit so that no file length wraps them.
  std::int64_t NewTot = 0, OldTot = 0;
  std::int64_t MatTot = 0;
  std::int64_t RefmTot = 0;
  std::int64_t InsTot = 0, DelTot = 0;
  std::int64_t DpNLnTot = 0, DpNPLnTot = 0;
  std::int64_t DpOLnTot = 0, DpOPLnTot = 0;
  std::int64_t PairChng = 0;
  std::string PairsFName;   // "pairs=": the comparison as rows goes to this file
  bool NoListFile = false;  // the listing is walked but no listing file is written
};

// ---- Listing module state (lives for the whole run) ---------------------------
struct ListState {
  char LineOut[LINEOUTLEN];
  char DsnLine1[LINEOUTLEN];
  char DsnLine2[LINEOUTLEN];
  char SubHead[LINEOUTLEN];
  char BlkLine[LINEOUTLEN] = {};   // all NUL, never written to
  std::uint16_t OutUpdHashV = 0;
  std::int16_t LWkSNum = 0;
  std::int16_t RWkSNum = 0;
  WkS* LWkSSP = nullptr;
  HeldMatch PendMatch;  // LineOut stands as this match line leaves it (see MaterializeLineOut)
  struct {
    std::int16_t vMatNum = 0, vRefNum = 0, vDelNum = 0, vInsNum = 0;
  } VTots;
  ListState();
};

class RowOut;  // the run's row sinks and their walk state (ROWS)

// ---- Run: one comparison ---------------------------------------------------------
struct Run {
  MS M;
  FileBk NFB;             // the new file (first named)
  FileBk OFB;             // the old file (second named)
  std::string TCmpLine;   // the engine's copy of its command line
  CmdBlock* glpComP = nullptr;  // the caller's command block, null in direct mode
  std::unique_ptr<CmdBlock> Block;  // owns the attached block in block mode
  std::string DirectText; // in direct mode, what would have gone into the block
  WkS* NWkSP = nullptr;   // last record appended to the new list
  WkS* OWkSP = nullptr;   // last record appended to the old list
  ListState L;            // the listing module's state
  std::string ErrText;    // a fault reported on standard error (write error, ...)
  std::shared_ptr<RowOut> Rows;  // the comparison as rows; null when nobody asked for it
  SectionArena Texts;     // the section's texts as read, of both files
  TextShare Shared;       // the section's long texts as read, one copy of each
};

// ---- Entry points of the engine's modules ----------------------------------------
// Driver (KVEXENG).
std::uint16_t WINMAIN(Run& R, const std::string& lpszCmdLine);
// The run of a parsed command line (names and options in R): inputs and
// outputs opened, the sections compared, the end message given; the code.
std::uint16_t RunParsed(Run& R);
// One comparison of two named files with the given option keywords and no
// listing, the names not parsed; the totals stay in R.M.
std::uint16_t RunFiles(Run& R, const std::string& NewName, const std::string& OldName,
                       const std::string& Keywords);
void CmdLnBkDown(Run& R, const std::string& CmdLine);
// The option keywords of the command line, in the order they are tried.
std::vector<std::string> OptionKeywords();
// Where the option keywords of CmdLine start: just past the two file names.
std::size_t KeywordStart(const std::string& CmdLine);
void Inita(Run& R);
void ProcSeq(Run& R);
void ReadPass(Run& R);
void FreeIoAreas(Run& R);
void EndProc(Run& R);
// Ends a run that an exception broke off (see RunGuarded).
void AbortRun(Run& R);
// Runs body, a whole run on R, and returns its code. An exception escaping
// it is reported on standard error (through R.ErrText) and ends the run with
// AbortRun: code ERR_F_ALLOC unless the run had already failed, the ERROR01
// line at the end of the listing, the listing closed.
std::uint16_t RunGuarded(Run& R, const std::function<std::uint16_t()>& body);

// Reader (KVEXENG).
void MOpen(Run& R, FileBk* NFBkP, FileBk* OFBkP);
void MRead(const MS& M, FileBk* FBk);
// MRead into out (MAXLINE + 1 bytes) in place of RdBufP.
void MReadInto(const MS& M, FileBk* FBk, char* out);
// Where a file's reader stands between two lines.
struct ReadSpot {
  std::int64_t FilePos = 0;
  std::uint16_t CurOfs = 0;
};
inline ReadSpot SpotOf(const FileBk& F) { return {F.FilePos, F.CurOfs}; }
bool MReadSame(const MS& M, FileBk* F, const FileBk& Done, const ReadSpot& Before);
// Delivers up to maxLines lines from N and O at once while both read buffers
// hold the same bytes, leaving both readers exactly as MRead would (RdBufP
// aside); returns how many. Lines that need any rule beyond a plain line end
// are left to MRead.
int MReadSameRun(const MS& M, FileBk* N, FileBk* O, int maxLines);

// Line preparation and don't-process filters (KVEXENG).
void ProcLines(Run& R);
// Prepares one line record as ProcLines does when no don't-process option is
// set and a listing is written: the text as read stays as RawP, the folded,
// compressed and hashed text goes to a buffer of its own.
void PrepLine(Run& R, FileBk& F, WkS* W);
std::int16_t Cmpress(const char* SrcP, char* DestP, int ULnLen);
// Cmpress into a separate buffer of 2 * ((ULnLen + 3) / 2) + CMPRESSSPARE
// bytes, without the bounce through a buffer of its own that compressing in
// place needs; what lies past the compressed text is left undefined.
inline constexpr std::size_t CMPRESSSPARE = 16;
std::int16_t CmpressApart(const char* SrcP, char* DestP, int ULnLen);
std::uint16_t LineHash(const char* text, int words);
// Room for a compressed text made by CompressedOf.
inline constexpr std::size_t CMPTEXTROOM = MAXLINE + 2 + CMPRESSSPARE;
// The compressed (and, as prepared, folded) text of the prepared record W:
// LchP itself, or made into tmp (CMPTEXTROOM bytes) from the text as read.
// Its 2 * CLnLen bytes are the text the matcher compares.
const char* CompressedOf(const WkS* W, char* tmp);
// A 64-bit mixing hash of a compressed text of the given 16-bit words, for
// tables keyed by the text (equal texts, equal hashes): its bytes eight at a
// time. Inline: the matcher hashes every line of a section with it.
inline std::uint64_t TextHash64(const char* text, int words) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const std::size_t n = static_cast<std::size_t>(words) * 2;
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + k, sizeof x);
    h = (h ^ x) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  if (k < n) {
    // The last two, four or six bytes (the length is even), in loads of
    // fixed size that stay in registers.
    std::uint64_t x = 0;
    std::size_t r = k;
    if (n - r >= 4) {
      std::uint32_t w;
      std::memcpy(&w, p + r, sizeof w);
      x = w;
      r += 4;
    }
    if (n - r >= 2) {
      std::uint16_t w;
      std::memcpy(&w, p + r, sizeof w);
      x |= static_cast<std::uint64_t>(w) << (8 * (r - k));
    }
    h = (h ^ x) * 0xFF51AFD7ED558CCDull;
  }
  h ^= h >> 32;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
}
void ProcDpLines(Run& R, FileBk* LnFBlk, WkS* LnWkS);
// Blanks W's text from W->CmtOfs to the end of the line when W carries a
// comment part (WkSPCmt) and its start was recorded (CmtOfs >= 0); any other
// record is left as it is. The listing uses it in place of a second filter call.
void BlankCmtPart(WkS* W);
// The marking step and the language filters that ProcDpLines dispatches to.
void CkCmtPart(MS& M, WkS* CkLnWkS, char* LnStr, int CmtOfs, int LnStrLen);
void DpVbComments(Run& R, WkS* LnWkS);
void DpVbFormACmt(Run& R, WkS* LnWkS);
void DpDLComments(Run& R, FileBk* LnFBlk, WkS* LnWkS);
void DpCppComments(Run& R, FileBk* LnFBlk, WkS* LnWkS);

// Sets the don't-process option named by its keyword (dcpp, dpyt, ...),
// clearing the others; false for a word that names none.
bool SetDpKeyword(MS& M, const char* keyword);

// Matcher (FINDMCH).
void FindMch(MS* MP, FileBk* LFBkP, FileBk* RFBkP);

// Listing (LISTGEN).
void ListGen(Run& R);
void ListPut(Run& R);
void MWrite(Run& R, const char* LineP);
void WriteL(Run& R, const char* LineBufP, int LineLen);
void PutOutMsg(Run& R, const char* Msg);
void PutTrMsg(Run& R);
void Inita2(Run& R);
void GenNewHVal(Run& R);
std::uint16_t CheckValue(std::uint16_t acc, const char* bytes, int len);
// The summary's name of the don't-process option in force, null for none.
const char* DpOptName(const MS& M);

}  // namespace kvex

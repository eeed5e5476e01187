// Data model of the compare engine: the run-state record MS, the file record
// FileBk, the line record WkS, and the Run object that holds one comparison.
// The modules' routines are declared in their interface headers: Driver.h,
// Reader.h, Filters.h, Platform.h (KVEXENG), FindMch.h (FINDMCH) and
// ListGen.h (LISTGEN).
//
// The records keep their historical field names and widths where the width is
// observable (hashes, check values, line indexes); memory is owned by RAII
// members so that a run leaves nothing behind on any path, and all state of a
// comparison lives in one Run object so that many runs fit in one process.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "Arena.h"
#include "KeptBytes.h"
#include "TextKeep.h"
#include "Platform.h"
#include "TextShare.h"
#include "TwinLines.h"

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
inline constexpr int OPTLITLEN = 120;   // characters of the options' text in the summary (MS::OptLit)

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
  char* LchP = nullptr;       // text as read, later the compressed text
  char* LPartCP = nullptr;    // old lines: full text of a matched line blanked for the reformat test
  char* RawP = nullptr;       // the text as read, kept for the listing when the line is prepared
  std::int16_t RawLen = 0;    // its characters
  // The line's two lengths are fields of their own rather than one shared
  // field: the record keeps its size (the flags below leave the room) and
  // neither length depends on the phase it is read in.
  std::int16_t UCLnLen = 0;   // characters of the text in LchP as read (or put back for the listing)
  std::int16_t CLnLen = 0;    // 16-bit words of the compressed text, set by the line preparation
  bool WkSEnd = false;    // the section's end record (set by the reader, moved by the cut and the filters)
  bool WkSMat = false;    // matched to the line at MchIdx (the matcher)
  bool WkSNoMat = false;  // no partner can be found, or paired as moved (the matcher)
  bool WkSRefm = false;   // matched, but the texts as read differ: reformatted (the listing's classification)
  bool WkSBar = false;    // first line of a set span, or the end record: a window bottom (the matcher)
  bool WkSMoved = false;  // paired with the line at MchIdx as moved (the moved-line search)
  bool WkSCmt = false;    // a whole-line don't-process line, out of the matching (the filters)
  bool WkSPCmt = false;   // carries a comment part from CmtOfs on (the filters)
  bool WkSVbFL = false;   // a line of the Visual Basic form section (the form filter)
  std::int16_t MchIdx = 0;  // the partner's index, a candidate while the matcher runs; end records: each other's index
  // Like the two lengths, fields of their own in room the record has anyway.
  std::int16_t HChain = 0;    // the old file's end record: a count set with the end marks (the matcher keeps its chains in arrays of its own)
  std::int16_t ItemLen = 0;   // first line of a match, reformat, insert or delete run: its length (the listing's)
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
  bool CmpHashSet = false;    // CmpHash is set also for a line compared in place (a long line)
  // The text was let go once the line was prepared (LchP and RawP null; its
  // lengths, hashes and CmpHash stay): it is read back from FileOfs and
  // FileLen where it is needed (see TEXTBACK/TextBack.h).
  bool TextOut = false;
  std::uint64_t CmpHash = 0;  // TextHash64 of the compressed text, when LchP holds the text as read
};
// Records live in the section arena, which frees their memory without
// running destructors; indexes into a section (MchIdx, WkSNum) are 16-bit.
static_assert(std::is_trivially_destructible_v<WkS>, "line records are freed with their arena");
// A section holds up to 16002 of them: the marks of a let-go text fill what
// was padding.
static_assert(sizeof(WkS) <= 128, "a line record stays within 128 bytes");
static_assert(MAXRDLNS <= 32767, "record indexes of a section are 16-bit");

// The record every new line record starts as: copied whole, which is a few
// wide stores, where building it field by field goes through a fill of
// zeros and then the fields that are not zero.
inline constexpr WkS BLANKWKS{};
inline WkS* SectionArena::NewWkS() {
  return new (TakeRecord(sizeof(WkS), alignof(WkS))) WkS(BLANKWKS);  // nothing to run on release
}
inline WkS* SectionArena::CopyWkS(const WkS& from) {
  return new (TakeRecord(sizeof(WkS), alignof(WkS))) WkS(from);
}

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
  // The records in the order the reader linked them into the section's list
  // (NoteLinked, FINDMCH/LinkOrder.h), from which the matcher takes WkPP
  // when every record is indexed; room for a whole section's records.
  std::vector<WkS*> Linked = std::vector<WkS*>(MAXRDLNS + 1);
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
  // The section's long texts that may be let go, and their reading back.
  TextKeep Keep;

  // Convenience accessors for the comment-state flags.
  bool& StrOn() { return Cmt.StrOn; }
  bool& SAstCmt() { return Cmt.SAstCmt; }
  bool& PAstCmt() { return Cmt.PAstCmt; }
  bool& BrackCmt() { return Cmt.BrackCmt; }
};

// The record at index i of a section's index array (FileBk::WkPP). Indexes
// come from 16-bit record fields (MchIdx, a run's first line plus its
// length), where NOTSETUP or any negative value means "no line": such a
// value is the caller's fault and must never reach the vector as a huge
// unsigned index, so it is checked here rather than converted, in every
// build: a bad index ends the run as an internal error (the run guard's
// code and message) instead of reading past the section.
inline WkS* LineAt(const std::vector<WkS*>& idx, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= idx.size())
    throw std::out_of_range("line index outside the section");
  return idx[static_cast<std::size_t>(i)];
}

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
  // Options of the command line: set by CmdLnBkDown (CmdLine.cpp) before any
  // file is opened and not changed afterwards, but for the don't-process
  // options that Inita may clear.
  bool RdPEof = false;    // "ieof": an end-of-file character (26) inside a file is kept as data; the summary warns WARN01 instead of WARN02
  bool RefmOv = false;    // "rovr": no reformat test, reformatted pairs count as matched; an equal run ends "filtered equivalent"
  bool FMvLns = false;    // "fmvl": the matcher's moved-line search runs after the window search
  bool ApndOut = false;   // "apnd": the listing is appended to an existing listing file
  // The listing type: exactly one of these seven is set once the command
  // line is parsed, the last keyword winning, ChngL when none is given.
  bool OvSumL = false;    // "ovsum": a header line per block of changes, no lines
  bool DeltaL = false;    // "delta": the changes only, block by block
  bool ChngL = false;     // "chng" (the default): the changes in their context
  bool LongL = false;     // "long": every line of the new file, changes interleaved
  bool RevdL = false;     // "revdel": the update deck instead of a listing
  bool CntlL = false;     // "cntl": the walk of "long"; only some don't-process options stay
  bool NoListL = false;   // "nolst": no listing file at all
  bool NoSS = false;      // "noss": no summary and statistics section, no update trailer
  bool LoRefm = false;    // "lorl": each reformatted new line is followed by its old line
  bool LPageHdr = false;  // set by ListPut once a page header is out: every later one is preceded by a blank line
  bool DpOpts = false;    // set by Inita: some don't-process option (one of the ten below) is in force
  // The don't-process option in force, at most one (the last keyword
  // wins); Inita clears all but DpDLC, DpVbFS, DpVbFC and DpPdsC for the
  // update deck and "cntl".
  bool DpDLC = false;     // "ddlc": Delphi comments
  bool DpVbC = false;     // "dvbc": Visual Basic comments
  bool DpVbFS = false;    // "dvfs": the Visual Basic form section
  bool DpVbFC = false;    // "dvfc": the form section, then Visual Basic comments
  bool DpCppC = false;    // "dcpp": C and C++ comments
  bool DpBlkLnC = false;  // "dblk": blank lines only (blank lines are left out under every option)
  bool DpSemiC = false;   // "dsem": lines whose first non-blank is a semicolon
  bool DpRemC = false;    // "drem": lines whose first word begins with REM
  bool DpPdsC = false;    // "dpds": comments from a # on
  // A language filter in force (a DpLang value, 0 for none); "dauto" asks
  // for the filter of the new file's type, and DpAutoPick names what it
  // chose (empty: nothing fitted).
  std::uint8_t DpLangSel = 0;  // "dpyt" ... (CmdLnBkDown), or Inita's choice for "dauto"
  bool DpAuto = false;         // "dauto": Inita picks the language filter by the new file's type
  std::string DpAutoPick;      // set by Inita: the keyword "dauto" chose, empty when none fitted
  bool IgCase = false;    // "icas": A to Z folded to lower case before lines are compressed and hashed; the listing's texts tests ignore case
  bool XTabChar = false;  // "xtab=": the reader expands tabs to blanks, XTabVal wide
  bool XDpL = false;      // "xdpl": don't-process lines and comment parts are left out of the listing
  bool Max80L = false;    // "mx80": listing lines are cut at 80 characters
  // State of the run, set as it goes.
  bool SeqCompF = false;  // set by ReadPass when both files have ended: the section being compared is the last one
  bool MisMtch = false;   // set by ReadPass when a section's raw lines or line counts differ; never cleared, so it stays set across sections and every later section is prepared and matched too
  bool ListF = false;     // set by ListGen while a section is listed, cleared by ProcSeq at each section's start (the filters take their phase as a DpPhase argument instead)
  bool FTimeH = false;    // set by the listing when the first listed section asks for its page header; cleared by ProcSeq before the first section
  bool NewPgF = false;    // a page header is owed before the next listing line: set by the listing and the summary, cleared by ListPut
  bool TrailPurge = false;  // set by the change listing's context filter while it collects the context after a change
  bool TrailMsg = false;    // set by the context filter when lines were cut from the context: a cut-off line is owed; cleared when written
  bool VbFormEndFnd = false;  // set by the form-section filter when the Visual Basic form section of the current file has ended; reset before each file's pass

  char SubChar = LISTSUB;      // shown for control characters in listing lines; "subc" sets another
  std::int16_t XTabVal = 0;    // "xtab=": the tab width, one digit
  std::uint16_t RetCode = 0;   // the run's return code: CMPOK or an ERR_ code
  std::uint16_t NewHashV = 0;  // the update deck's check value over the new file's lines
  char SumType[5] = {};        // the listing type's name in the summary (no terminator)
  char OptLit[OPTLITLEN] = {}; // the options in force as the summary prints them, blank-filled
  std::string OutFName;        // "ot=": the listing file's name, or the default
  OutFile OutFHdl;          // listing file; not open when no listing is written
  std::int16_t OptLitIdx = 0;  // next free position in OptLit
  std::int16_t CStkIdx = 0;    // lines held in the change listing's context stack
  std::int16_t CStkTop = 0;    // place in CStkArr of the context stack's first entry (a ring)
  std::int16_t VbBeginCnt = 0; // nesting depth of the Visual Basic form section's begin and end lines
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
  // The matcher's text table, whose memory every matched section takes
  // again (see FINDMCH): kept for the whole run.
  KeptBytes MatchTable;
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
  TwinLines Twins;        // the section's short prepared lines, by their texts as read
};

}  // namespace kvex

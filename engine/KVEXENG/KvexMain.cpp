// The program entry of one comparison: takes the command line directly or
// out of the caller's command block, parses it, runs the comparison and
// returns the run's code.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "AsciiCase.h"
#include "CmdBlockProtocol.h"
#include "Driver.h"
#include "FolderCompare.h"
#include "FolderRun.h"
#include "RowFeed.h"
#include "kvexeng.h"

namespace kvex {

namespace {
constexpr const char* BLOCKKEY = kvproto::ADDRESS_KEY_FOLDED.data();
constexpr std::size_t BLOCKKEYLEN = kvproto::ADDRESS_KEY_FOLDED.size();
static_assert(std::char_traits<char>::length(UNEXPECTEDMSG) == kvproto::UNEXPECTED_TEXT_LEN,
              "the command block's least size holds the unexpected-error text");
constexpr std::size_t FAULTTEXTLEN = 256;  // room for an exception's own text

bool StartsNoCase(const std::string& s, const char* key, std::size_t n) {
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (AsciiLower(s[i]) != key[i]) return false;
  }
  return true;
}
}  // namespace

void SetCmdText(Run& R, const std::string& text) {
  if (R.glpComP != nullptr)
    R.glpComP->SetText(text);
  else
    R.DirectText = text;
}

void ReportFault(Run& R, const std::string& text) {
  R.ErrText += "kvexeng: " + text + "\n";
}

// Runs one comparison for lpszCmdLine and returns its code: 99 for an empty
// command line, ERR_BLOCK when "adr=" names no usable command block (nothing
// is then written anywhere), otherwise the run's code.
std::uint16_t WINMAIN(Run& R, const std::string& lpszCmdLine) {
  R.M.RetCode = CMPOK;
  if (lpszCmdLine.empty()) return ERR_EMPTY_CMDLN;
  if (StartsNoCase(lpszCmdLine, BLOCKKEY, BLOCKKEYLEN)) {
    std::string err;
    R.Block = CmdBlock::Attach(lpszCmdLine.substr(BLOCKKEYLEN), err);
    if (!R.Block) {
      ReportFault(R, err);
      R.M.RetCode = ERR_BLOCK;
      return R.M.RetCode;
    }
    R.glpComP = R.Block.get();
    R.TCmpLine = R.glpComP->Text();
  } else {
    R.glpComP = nullptr;
    R.TCmpLine = lpszCmdLine;
  }
  SetCmdText(R, UNEXPECTEDMSG);
  CmdLnBkDown(R, R.TCmpLine);
  // Two folders are compared as trees, pair by pair.
  if (folder::IsFolder(R.NFB.FName) && folder::IsFolder(R.OFB.FName)) return folder::FolderRun(R);
  return RunParsed(R);
}

// Compares the files NewName and OldName with the option keywords Keywords
// as a run of the command line "NEW OLD Keywords nolst" would, the names
// taken as they are (never parsed, so any name reaches the reader whole);
// returns the run's code. The totals are left in R.M.
std::uint16_t RunFiles(Run& R, const std::string& NewName, const std::string& OldName,
                       const std::string& Keywords) {
  R.M.RetCode = CMPOK;
  R.glpComP = nullptr;
  R.TCmpLine = Keywords;
  // Two stand-in names keep the keywords where the parser looks for them.
  CmdLnBkDown(R, "n o " + Keywords);
  R.NFB.FName = NewName;
  R.OFB.FName = OldName;
  MS& M = R.M;
  M.OvSumL = M.DeltaL = M.ChngL = M.LongL = M.RevdL = M.CntlL = false;
  M.NoListL = true;
  M.OutFName.clear();
  M.PairsFName.clear();
  SetCmdText(R, UNEXPECTEDMSG);
  return RunParsed(R);
}

std::uint16_t RunParsed(Run& R) {
  if (RowsPrepare(R)) Inita(R);
  if (R.M.RetCode == CMPOK) RowsBegin(R);
  if (R.M.RetCode == CMPOK) {
    ProcSeq(R);
    R.NFB.FHdl.Close();
    R.OFB.FHdl.Close();
  }
  EndProc(R);
  return R.M.RetCode;
}

std::uint16_t RunGuarded(Run& R, const std::function<std::uint16_t()>& body) {
  // The cause is kept in a fixed buffer: copying it must not need the memory
  // whose lack may be the cause.
  char cause[FAULTTEXTLEN] = "";
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::snprintf(cause, sizeof cause, "%s", "not enough memory for the comparison");
  } catch (const std::exception& e) {
    std::snprintf(cause, sizeof cause, "%s", e.what());
  } catch (...) {
    std::snprintf(cause, sizeof cause, "%s", "an unknown failure");
  }
  try {
    ReportFault(R, std::string("unexpected error: ") + cause);
  } catch (...) {
    // Out of memory even for the message: the code and the listing still say it.
  }
  try {
    AbortRun(R);
  } catch (...) {
    if (R.M.RetCode == CMPOK) R.M.RetCode = ERR_F_ALLOC;
  }
  return R.M.RetCode;
}

}  // namespace kvex

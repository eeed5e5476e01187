// The program entry of one comparison: takes the command line directly or
// out of the caller's command block, parses it, runs the comparison and
// returns the run's code.
#include <string>

#include "RowFeed.h"
#include "RunInt.h"
#include "kvexeng.h"

namespace kvex {

namespace {
constexpr const char* BLOCKKEY = "adr=";
constexpr std::size_t BLOCKKEYLEN = 4;

bool StartsNoCase(const std::string& s, const char* key, std::size_t n) {
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != key[i]) return false;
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

}  // namespace kvex

// The folder compare under the keyword interface: the listing file takes the
// summary, the command block the end message, as in a two-file run.
#include "FolderRun.h"

#include <sys/stat.h>

#include "Driver.h"
#include "FailText.h"
#include "FolderInt.h"
#include "FolderJson.h"
#include "FolderSummary.h"

namespace kvex::folder {

namespace {

constexpr const char* DEFAULTOUT = "Korvex.Del";
constexpr std::size_t MSGHEADLEN = 11;  // " INFORM01: "


}  // namespace

std::uint16_t FolderRun(Run& R) {
  MS& M = R.M;
  M.RetCode = CMPOK;
  FolderOptions opts;
  opts.keywords = R.TCmpLine.substr(KeywordStart(R.TCmpLine));
  opts.countMoved = M.FMvLns;
  if (M.OutFName.size() < 2) M.OutFName = DEFAULTOUT;
  // The listing is opened as every run opens it: replaced whole when the run
  // ends well, locked while appending. Its inputs are folders, so no file of
  // theirs can be it; the file written (a temporary one beside the target
  // while it is used) and the target are left out of the walk.
  if (M.OutFHdl.OpenListing(M.OutFName, M.ApndOut, {}) != ListingOpen::Opened) {
    M.RetCode = ERR_OUT_F_OPEN;
    ReportFault(R, NamedFault(M.OutFHdl.ErrorText(), FullPath(M.OutFName)));
    return M.RetCode;
  }
  FileId written;
  if (M.OutFHdl.OpenId(written))
    opts.skipFiles.emplace_back(static_cast<std::uint64_t>(written.dev),
                                static_cast<std::uint64_t>(written.ino));
  struct stat st {};
  if (stat(M.OutFName.c_str(), &st) == 0)
    opts.skipFiles.emplace_back(static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino));
  const std::string newRoot = FullPath(R.NFB.FName);
  const std::string oldRoot = FullPath(R.OFB.FName);
  // "pairs=" takes the pair records as data besides the summary.
  OutFile data;
  if (!M.PairsFName.empty()) {
    if (SameFile(M.PairsFName, M.OutFName) || FullPath(M.PairsFName) == FullPath(M.OutFName)) {
      M.RetCode = ERR_OUT_F_OPEN;
      ReportFault(R, "the pairs file " + M.PairsFName + " is the listing file");
      return M.RetCode;
    }
    // Written whole or not at all, as the listing is.
    if (data.OpenListing(M.PairsFName, false, {}) != ListingOpen::Opened) {
      M.RetCode = ERR_OUT_F_OPEN;
      ReportFault(R, NamedFault(data.ErrorText(), FullPath(M.PairsFName)));
      return M.RetCode;
    }
    if (data.OpenId(written))
      opts.skipFiles.emplace_back(static_cast<std::uint64_t>(written.dev),
                                  static_cast<std::uint64_t>(written.ino));
    if (stat(M.PairsFName.c_str(), &st) == 0)
      opts.skipFiles.emplace_back(static_cast<std::uint64_t>(st.st_dev),
                                  static_cast<std::uint64_t>(st.st_ino));
  }
  auto toData = [&](const std::string& s) {
    if (data.IsOpen()) data.Write(s.data(), s.size());
  };
  std::string text = FolderSummary::Title(newRoot, oldRoot, OptionLiterals(M));
  M.OutFHdl.Write(text.data(), text.size());
  toData(FolderJson::Header(newRoot, oldRoot, OptionLiterals(M)));
  const FolderTotals t = CompareTrees(newRoot, oldRoot, opts, [&](const PairResult& r) {
    const std::string line = FolderSummary::Line(r);
    M.OutFHdl.Write(line.data(), line.size());
    // A record is composed only for a data file to take it.
    if (data.IsOpen()) toData(FolderJson::Pair(r));
  });
  text = FolderSummary::Totals(t);
  const bool filtered = Filtering(M);
  const std::string msg = FolderSummary::EndMessage(t, filtered);
  text += msg + "\r\n";
  M.OutFHdl.Write(text.data(), text.size());
  toData(FolderJson::Totals(t, msg.substr(MSGHEADLEN)));
  if (data.IsOpen() && !data.Close()) {
    M.RetCode = ERR_OUT_F_OPEN;
    ReportFault(R, M.PairsFName + ": " + data.ErrorText());
    return M.RetCode;
  }
  if (!M.OutFHdl.Close()) {
    M.RetCode = ERR_OUT_F_OPEN;
    ReportFault(R, M.OutFName + ": " + M.OutFHdl.ErrorText());
    return M.RetCode;
  }
  SetCmdText(R, msg.substr(MSGHEADLEN));
  return M.RetCode;
}

}  // namespace kvex::folder

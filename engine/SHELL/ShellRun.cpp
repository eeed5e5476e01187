#include "ShellRun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "AsciiCase.h"
#include "Color.h"
#include "HtmlReport.h"
#include "FolderCompare.h"
#include "FolderShell.h"
#include "PairsJson.h"
#include "RowFeed.h"
#include "ShellArgs.h"
#include "ShellInput.h"
#include "Unified.h"
#include "Driver.h"
#include "kvexeng.h"

namespace kvex::shell {

namespace {

constexpr std::size_t COPYBLOCK = 256 * 1024;

// A keyword as the keyword parser takes it: the name of "ot=" or "pairs="
// quoted when it holds a blank.
std::string KeywordWord(const std::string& w) {
  if (w.find(' ') == std::string::npos) return w;
  for (const std::string key : {"ot=", "pairs="}) {
    if (w.size() < key.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size(); ++i)
      same = same && AsciiLower(w[i]) == key[i];
    if (same && (w.size() == key.size() || w[key.size()] != '"'))
      return key + "\"" + w.substr(key.size()) + "\"";
  }
  return w;
}

// True when an option hides differences that the bytes show: letter case,
// comments and blank lines, reformatted lines counted as matched.
bool Hides(const MS& M) { return M.IgCase || M.DpOpts || M.RefmOv; }

void Trouble(const std::string& text) {
  std::fputs(("kvexeng: " + text + "\n").c_str(), stderr);
}

// Copies the file fd from its start to out; false on a failed read or write.
bool CopyOut(int fd, std::FILE* out, bool color) {
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  std::vector<char> buf(COPYBLOCK);
  if (!color) {
    for (;;) {
      const ssize_t got = read(fd, buf.data(), buf.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) return true;
      if (std::fwrite(buf.data(), 1, static_cast<std::size_t>(got), out) !=
          static_cast<std::size_t>(got))
        return false;
    }
  }
  std::FILE* in = fdopen(dup(fd), "rb");
  if (in == nullptr) return false;
  std::string line;
  int c;
  bool ok = true;
  while (ok) {
    line.clear();
    while ((c = std::fgetc(in)) != EOF) {
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
    if (line.empty()) break;
    ok = PutListingLine(out, line);
  }
  std::fclose(in);
  return ok;
}

// One invocation of the shell interface.
class Session {
 public:
  explicit Session(const ShellArgs& a) : a_(a) {}
  int Go();

 private:
  bool ChooseOutput();
  int Folders();
  bool AttachFormat();
  bool RunEngine();
  const ShellArgs& a_;
  ShellInput newIn_, oldIn_;
  Run run_;
  int listingFd_ = -1;       // the listing kept for standard output
  std::FILE* out_ = stdout;  // where the chosen format goes
  std::FILE* ownOut_ = nullptr;
  bool color_ = false;
  std::shared_ptr<unified::UnifiedWriter> unified_;
  std::string dataDir_;  // private folder of a data file meant for standard output
  std::string dataFile_;
};

// Decides where the listing goes: into a private memory file that is then
// copied out when it is meant for standard output, straight into the named
// file otherwise; runs of the other formats keep no listing.
bool Session::ChooseOutput() {
  MS& M = run_.M;
  const bool toFile = a_.outputGiven && a_.output != "-";
  color_ = WantColor(a_.color, toFile);
  if (a_.brief) {
    // Only the verdict is written; the totals still need every section
    // classified.
    if (M.NoListL) {
      M.NoListL = false;
      M.ChngL = true;
    }
    M.NoListFile = true;
    return true;
  }
  if (a_.format != Format::Listing) {
    // The sections are classified and walked as for the listing asked for,
    // with no listing file.
    M.NoListFile = true;
    if (toFile && (SameFile(a_.output, newIn_.EnginePath()) ||
                   SameFile(a_.output, oldIn_.EnginePath()))) {
      Trouble("the output file " + a_.output + " is one of the input files");
      return false;
    }
    // The data file is put in place by its writer once complete.
    if (toFile && a_.format != Format::Json) {
      ownOut_ = std::fopen(a_.output.c_str(), "wb");
      if (ownOut_ == nullptr) {
        Trouble(a_.output + ": " + std::strerror(errno));
        return false;
      }
      out_ = ownOut_;
    }
    return true;
  }
  if (M.NoListL) return true;
  if (toFile) {
    // A name of one character would stand for the default listing name.
    M.OutFName = a_.output.size() < 2 && a_.output[0] != '/' ? "./" + a_.output : a_.output;
    return true;
  }
  if (M.OutFName.size() >= 2 && !a_.outputGiven) return true;  // "ot=" names the listing
  listingFd_ = memfd_create("kvexeng-listing", MFD_CLOEXEC);
  if (listingFd_ < 0) {
    Trouble(std::string("no memory file for the listing: ") + std::strerror(errno));
    return false;
  }
  M.OutFName = "/proc/self/fd/" + std::to_string(listingFd_);
  M.ApndOut = false;
  return true;
}

// Attaches the row output of the chosen format to the run.
bool Session::AttachFormat() {
  if (a_.format == Format::Unified) {
    unified::UnifiedSetup s;
    s.out = out_;
    s.context = a_.context;
    s.color = color_;
    const bool git = !a_.oldLabel.empty();
    s.oldHeader = git ? a_.oldLabel
                      : unified::HeaderOf(a_.names[1], oldIn_.ModTime().tv_sec,
                                          oldIn_.ModTime().tv_nsec);
    s.newHeader = git ? a_.newLabel
                      : unified::HeaderOf(a_.names[0], newIn_.ModTime().tv_sec,
                                          newIn_.ModTime().tv_nsec);
    s.oldPath = oldIn_.EnginePath();
    s.newPath = newIn_.EnginePath();
    unified_ = std::make_shared<unified::UnifiedWriter>(std::move(s));
    AttachRowSink(run_, unified_);
    return true;
  }
  if (a_.format == Format::Html) {
    html::HtmlSetup s;
    s.out = out_;
    s.newName = a_.newLabel.empty() ? a_.names[0] : a_.newLabel;
    s.oldName = a_.oldLabel.empty() ? a_.names[1] : a_.oldLabel;
    s.context = a_.contextGiven ? a_.context : -1;
    AttachRowSink(run_, std::make_shared<html::HtmlReport>(std::move(s)));
    return true;
  }
  if (a_.format == Format::Json) {
    // The data file replaces its name only once complete; standard output
    // gets it from a private folder.
    if (a_.outputGiven && a_.output != "-") {
      dataFile_ = a_.output;
    } else {
      const std::string tmpl = MakePrivateDir("kvexeng-json.");
      if (tmpl.empty()) {
        Trouble(std::string("no temporary folder: ") + std::strerror(errno));
        return false;
      }
      dataDir_ = tmpl;
      dataFile_ = dataDir_ + "/rows.jsonl";
    }
    run_.M.PairsFName = dataFile_;
    return true;
  }
  return true;
}

// The engine's own run sequence on the prepared inputs.
bool Session::RunEngine() {
  Run& R = run_;
  R.M.RetCode = CMPOK;
  R.glpComP = nullptr;
  if (RunParsed(R) == CMPOK) return true;
  if (!R.ErrText.empty()) {
    std::fputs(R.ErrText.c_str(), stderr);
  } else if (R.M.RetCode == ERR_NEW_F_OPEN || R.M.RetCode == ERR_OLD_F_OPEN) {
    const ShellInput& in = R.M.RetCode == ERR_NEW_F_OPEN ? newIn_ : oldIn_;
    Trouble(in.Name() + ": cannot be opened");
  } else {
    Trouble("the comparison ended with code " + std::to_string(R.M.RetCode));
  }
  return false;
}

// Two folders: the trees are compared pair by pair.
int Session::Folders() {
  folder::FolderShellSetup s;
  s.newRoot = a_.names[0];
  s.oldRoot = a_.names[1];
  switch (a_.format) {
    case Format::Listing: s.format = folder::FolderFormat::Summary; break;
    case Format::Unified: s.format = folder::FolderFormat::Unified; break;
    case Format::Json: s.format = folder::FolderFormat::Json; break;
    case Format::Html:
      Trouble("--format=html compares two files, not two folders");
      return EXITTROUBLE;
  }
  s.context = a_.context;
  s.brief = a_.brief;
  s.reportSame = a_.reportSame;
  s.details = a_.details;
  for (const std::string& w : a_.keywords) s.opts.keywords += " " + KeywordWord(w);
  s.opts.jobs = a_.jobs;
  s.opts.defaultExcludes = !a_.noDefaultExcludes;
  s.opts.excludes = a_.excludes;
  for (const std::string& file : a_.excludeFrom) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) {
      Trouble(file + ": " + std::strerror(errno));
      return EXITTROUBLE;
    }
    char buf[4096];
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
      std::string p(buf);
      while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
      if (!p.empty()) s.opts.excludes.push_back(p);
    }
    std::fclose(f);
  }
  const bool toFile = a_.outputGiven && a_.output != "-";
  s.color = s.format == folder::FolderFormat::Unified && WantColor(a_.color, toFile);
  if (toFile) {
    ownOut_ = std::fopen(a_.output.c_str(), "wb");
    if (ownOut_ == nullptr) {
      Trouble(a_.output + ": " + std::strerror(errno));
      return EXITTROUBLE;
    }
    s.out = ownOut_;
  }
  int status = folder::FolderShellRun(std::move(s));
  if (ownOut_ != nullptr && std::fclose(ownOut_) != 0) {
    Trouble(a_.output + ": " + std::strerror(errno));
    status = EXITTROUBLE;
  }
  ownOut_ = nullptr;
  return status;
}

int Session::Go() {
  if (a_.names.size() < 2) {
    Trouble(a_.names.empty() ? "missing operands NEW OLD; see --help"
                             : "missing operand OLD after " + a_.names[0] + "; see --help");
    return EXITTROUBLE;
  }
  if (folder::IsFolder(a_.names[0]) && folder::IsFolder(a_.names[1])) return Folders();
  std::string err;
  if (!newIn_.Prepare(a_.names[0], err) || !oldIn_.Prepare(a_.names[1], err)) {
    Trouble(err);
    return EXITTROUBLE;
  }
  // The keyword parser reads the keywords; the names are set afterwards so
  // that no name is ever split or quoted.
  std::string line = "N O";
  for (const std::string& w : a_.keywords) line += " " + KeywordWord(w);
  run_.TCmpLine = line;
  CmdLnBkDown(run_, line);
  run_.NFB.FName = newIn_.EnginePath();
  run_.OFB.FName = oldIn_.EnginePath();
  if (!ChooseOutput() || (!a_.brief && !AttachFormat())) return EXITTROUBLE;
  int status = EXITTROUBLE;
  const bool bytesDiffer = BytesDiffer(newIn_.EnginePath(), oldIn_.EnginePath());
  // Equal bytes leave nothing for a diff or a verdict to show: the engine
  // need not run.
  const bool skip = !bytesDiffer && (a_.brief || a_.format == Format::Unified);
  if (skip || RunEngine()) {
    const MS& M = run_.M;
    const bool differ =
        !skip && (M.RefmTot + M.InsTot + M.DelTot != 0 || (!Hides(M) && bytesDiffer));
    // git stops at an external diff that returns anything but 0.
    status = differ && !a_.git ? EXITDIFFER : EXITSAME;
    bool ok = true;
    const std::string& oldName = a_.oldLabel.empty() ? a_.names[1] : a_.oldLabel;
    const std::string& newName = a_.newLabel.empty() ? a_.names[0] : a_.newLabel;
    if (a_.brief) {
      if (differ) std::fprintf(out_, "Files %s and %s differ\n", oldName.c_str(), newName.c_str());
    } else if (listingFd_ >= 0) {
      ok = CopyOut(listingFd_, out_, color_);
    } else if (!dataDir_.empty()) {
      const int fd = open(dataFile_.c_str(), O_RDONLY | O_CLOEXEC);
      ok = fd >= 0 && CopyOut(fd, out_, false);
      if (fd >= 0) close(fd);
    }
    if (a_.reportSame && !differ)
      std::fprintf(out_, "Files %s and %s are identical\n", oldName.c_str(), newName.c_str());
    if (std::fflush(out_) != 0 || std::ferror(out_) || !ok) {
      Trouble(std::string("write error: ") + std::strerror(errno));
      status = EXITTROUBLE;
    }
  }
  if (listingFd_ >= 0) close(listingFd_);
  if (!dataDir_.empty()) {
    unlink(dataFile_.c_str());
    rmdir(dataDir_.c_str());
  }
  if (ownOut_ != nullptr && std::fclose(ownOut_) != 0) {
    Trouble(a_.output + ": " + std::strerror(errno));
    status = EXITTROUBLE;
  }
  return status;
}

}  // namespace

int Main(int argc, const char* const* argv) {
  ShellArgs args;
  std::string err;
  if (!Parse(argc, argv, args, err)) {
    std::fputs(err.c_str(), stderr);
    return EXITTROUBLE;
  }
  if (args.help) {
    std::fputs(HelpText(), stdout);
    return EXITSAME;
  }
  if (args.version) {
    std::printf("%s\n", PROGTITLE);
    return EXITSAME;
  }
  if (!args.unmergedPath.empty()) {
    // What git itself prints for a path with unresolved conflicts.
    std::printf("* Unmerged path %s\n", args.unmergedPath.c_str());
    return EXITSAME;
  }
  // A reader of the output that has gone is a write error, status 2.
  std::signal(SIGPIPE, SIG_IGN);
  Session s(args);
  return s.Go();
}

}  // namespace kvex::shell

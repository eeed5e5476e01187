// The folder compare's shell outputs. Pair outputs made by the workers (a
// unified diff, row records) go to private files and are copied out in path
// order with the pair's result.
#include "FolderShell.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Driver.h"
#include "FolderInt.h"
#include "FolderJson.h"
#include "FolderSummary.h"
#include "PairsJson.h"
#include "Platform.h"
#include "Unified.h"

namespace kvex::folder {

namespace {

constexpr int EXITSAME = 0, EXITDIFFER = 1, EXITTROUBLE = 2;
constexpr std::size_t COPYBLOCK = 64 * 1024;

void Trouble(const std::string& text) { std::fputs(("kvexeng: " + text + "\n").c_str(), stderr); }

// The writer left the stream at its end, so it is rewound first; this also permits the change from
// writing to reading. A count of 0 means end or error, which ferror tells apart. 150000 bytes go
// out as 65536, 65536 and 18928, and an empty file succeeds with nothing written.
bool CopyFile(std::FILE* from, std::FILE* to) {
  std::rewind(from);
  std::vector<char> buf(COPYBLOCK);
  for (;;) {
    const std::size_t k = std::fread(buf.data(), 1, buf.size(), from);
    if (k == 0) return !std::ferror(from);
    if (std::fwrite(buf.data(), 1, k, to) != k) return false;
  }
}

// The modification time of a file as diff -u shows it; the epoch for a file
// that does not exist, as diff -N shows a missing one.
std::string Header(const std::string& label, const std::string& path, bool exists) {
  struct stat st {};
  if (!exists || lstat(path.c_str(), &st) != 0) return unified::HeaderOf(label, 0, 0);
  return unified::HeaderOf(label, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

// A private folder for the row records of the pairs, removed with all it
// holds when the run ends.
struct ScratchDir {
  std::string path;
  ~ScratchDir() {
    std::error_code ec;
    // The path stays empty when no row records are wanted, and then nothing is removed. The
    // error_code form keeps a failed removal from throwing out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

// Prepares the detail output that each worker fills, then lets CompareTrees hand the results to a
// callback that writes them to s.out. A pair in error does not stop the run; it is remembered and
// decides the exit status at the end. The setup is taken by value because its options are
// completed here.
int FolderShellRun(FolderShellSetup s) {
  FolderOptions& opts = s.opts;
  const std::string newLabel = s.newRoot;
  const std::string oldLabel = s.oldRoot;
  // The walk and the summary and JSON heads use these names, while the brief lines, the messages
  // and the diff headers keep the labels as given.
  const std::string newRoot = kvex::FullPath(s.newRoot);
  const std::string oldRoot = kvex::FullPath(s.oldRoot);
  int emptyFd = -1;
  ScratchDir scratch;
  if (s.format == FolderFormat::Unified && !s.brief) {
    // Files on one side only are compared against an empty file, as diff -N does.
    emptyFd = memfd_create("kvexeng-empty", MFD_CLOEXEC);
    if (emptyFd < 0) {
      Trouble(std::string("no memory file: ") + std::strerror(errno));
      return EXITTROUBLE;
    }
    // Descriptor 5, say, becomes "/proc/self/fd/5", a name the engine can open like any other
    // file. It works only while the descriptor is open, so that is closed after CompareTrees has
    // returned.
    opts.emptyFile = "/proc/self/fd/" + std::to_string(emptyFd);
    opts.detail = [&](PairResult& r, const std::string& n, const std::string& o)
        -> std::shared_ptr<RowSink> {
      std::FILE* f = std::tmpfile();
      // Without a sink EngineCompare still compares and counts the pair, but no diff text is made.
      if (f == nullptr) return nullptr;
      // The result owns the temporary file; it is closed, and so deleted, when the last holder
      // lets go.
      r.detailFile.reset(f, std::fclose);
      unified::UnifiedSetup u;
      u.out = f;
      u.context = s.context;
      u.color = s.color;
      u.oldHeader = Header(oldLabel + "/" + r.path, o, r.oldKind != EntryKind::Missing);
      u.newHeader = Header(newLabel + "/" + r.path, n, r.newKind != EntryKind::Missing);
      u.oldPath = o;
      u.newPath = n;
      return std::make_shared<unified::UnifiedWriter>(std::move(u));
    };
  } else if (s.format == FolderFormat::Json && s.details) {
    const std::string tmpl = MakePrivateDir("kvexeng-folder.");
    if (tmpl.empty()) {
      Trouble(std::string("no temporary folder: ") + std::strerror(errno));
      return EXITTROUBLE;
    }
    scratch.path = tmpl;
    opts.detail = [&](PairResult& r, const std::string& n, const std::string& o)
        -> std::shared_ptr<RowSink> {
      // One file a pair: workers never share a name.
      r.detailPath = scratch.path + "/" + std::to_string(reinterpret_cast<std::uintptr_t>(&r));
      // The names are captured by value, as n and o are references that need not outlive this
      // call.
      std::function<bool(const std::string&)> namesInput = [n, o](const std::string& name) {
        return kvex::SameFile(name, n) || kvex::SameFile(name, o);
      };
      return std::make_shared<PairsJsonWriter>(r.detailPath, std::move(namesInput));
    };
  }

  // The keywords as a two-file run reads them name the options in force.
  auto parsed = std::make_unique<Run>();
  CmdLnBkDown(*parsed, "n o " + opts.keywords);
  const std::string literals = OptionLiterals(parsed->M);
  const bool filtered = Filtering(parsed->M);
  // Must be set before the walk: EngineCompare attaches its moved-line counter only when this is
  // true.
  opts.countMoved = parsed->M.FMvLns;
  parsed.reset();

  std::FILE* out = s.out;
  // Kept apart from the stream's own error flag, because a failed read of a detail file leaves no
  // mark on out.
  bool writeFailed = false;
  bool trouble = false;
  if (!s.brief) {
    if (s.format == FolderFormat::Summary)
      std::fputs(FolderSummary::Title(newRoot, oldRoot, literals).c_str(), out);
    else if (s.format == FolderFormat::Json)
      std::fputs(FolderJson::Header(newRoot, oldRoot, literals).c_str(), out);
  }
  const FolderTotals t = CompareTrees(newRoot, oldRoot, opts, [&](const PairResult& r) {
    const std::string o = oldLabel + "/" + r.path;
    const std::string n = newLabel + "/" + r.path;
    // Reported in every format, brief included, and the remaining pairs are still handled.
    if (r.status == PairStatus::Error) {
      trouble = true;
      Trouble(n + ": " + r.reason);
    }
    if (s.brief) {
      std::string path = r.path;
      // The path "a/b/" is cut to "a/b", giving "Only in new/a: b" for a root given as new. With
      // the slash left on, rfind would find that one and the base name would be empty.
      if (!path.empty() && path.back() == '/') path.pop_back();  // an empty folder
      const std::size_t slash = path.rfind('/');
      const std::string dir = slash == std::string::npos ? "" : "/" + path.substr(0, slash);
      const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
      if (r.status == PairStatus::OnlyNew)
        std::fprintf(out, "Only in %s%s: %s\n", newLabel.c_str(), dir.c_str(), base.c_str());
      else if (r.status == PairStatus::OnlyOld)
        std::fprintf(out, "Only in %s%s: %s\n", oldLabel.c_str(), dir.c_str(), base.c_str());
      else if (r.status == PairStatus::Different || r.status == PairStatus::BinaryDifferent)
        std::fprintf(out, "Files %s and %s differ\n", o.c_str(), n.c_str());
      else if (s.reportSame && IsSame(r.status))
        std::fprintf(out, "Files %s and %s are identical\n", o.c_str(), n.c_str());
      return;
    }
    switch (s.format) {
      case FolderFormat::Summary: std::fputs(FolderSummary::Line(r).c_str(), out); break;
      case FolderFormat::Json:
        std::fputs(FolderJson::Pair(r).c_str(), out);
        // Empty for a pair that never reached the engine, such as one with identical bytes; its
        // record then stands alone.
        if (!r.detailPath.empty()) {
          if (std::FILE* f = std::fopen(r.detailPath.c_str(), "rb")) {
            writeFailed |= !CopyFile(f, out);
            std::fclose(f);
          }
          // Removed as soon as it is copied, so that the scratch folder need not hold the records
          // of the whole tree at once. ScratchDir clears what is left.
          std::remove(r.detailPath.c_str());
        }
        break;
      case FolderFormat::Unified:
        // ComparePair does not run the engine on a binary file found on one side only, so such a
        // file is known here by its lack of a detail file. The test for File keeps folders and
        // links on one side out of this message.
        if (r.status == PairStatus::BinaryDifferent ||
            (r.detailFile == nullptr && (r.status == PairStatus::OnlyNew ||
                                         r.status == PairStatus::OnlyOld) &&
             (r.newKind == EntryKind::File || r.oldKind == EntryKind::File)))
          std::fprintf(out, "Binary files %s and %s differ\n", o.c_str(), n.c_str());
        // The position is still where the writer stopped, so 0 means that it wrote nothing, and
        // the heading is left out too.
        if (r.detailFile != nullptr && std::ftell(r.detailFile.get()) > 0) {
          std::fprintf(out, "diff -ruN %s %s\n", o.c_str(), n.c_str());
          writeFailed |= !CopyFile(r.detailFile.get(), out);
        }
        if (s.reportSame && IsSame(r.status))
          std::fprintf(out, "Files %s and %s are identical\n", o.c_str(), n.c_str());
        break;
    }
  });
  // The JSON totals carry this message without its head " INFORM01: ": one space, eight
  // characters, a colon and a space make the 11 cut off below. A change to the head in EndMessage
  // must change that number too.
  const std::string msg = FolderSummary::EndMessage(t, filtered);
  if (!s.brief) {
    if (s.format == FolderFormat::Summary)
      std::fputs((FolderSummary::Totals(t) + msg + "\r\n").c_str(), out);
    else if (s.format == FolderFormat::Json)
      std::fputs(FolderJson::Totals(t, msg.substr(11)).c_str(), out);
  }
  if (emptyFd >= 0) close(emptyFd);
  // The results of the single writes are not checked; the stream's error flag keeps them. The
  // flush comes first because buffered text may fail only now, for instance on a full disk.
  if (std::fflush(out) != 0 || std::ferror(out) || writeFailed) {
    Trouble(std::string("write error: ") + std::strerror(errno));
    return EXITTROUBLE;
  }
  // Trouble outranks differences: one unreadable pair among many that differ still gives 2.
  if (trouble || t.AnyError()) return EXITTROUBLE;
  return t.AnyDifferent() ? EXITDIFFER : EXITSAME;
}

}  // namespace kvex::folder

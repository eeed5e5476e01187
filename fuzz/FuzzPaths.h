// The three paths through the engine that the fuzzers drive, shared with the
// regression tests so that a kept input goes through exactly the same code.
//
// Each path takes arbitrary bytes, runs them through the engine and checks the
// promises that hold for every input; it returns the first broken promise as
// a text, or an empty text when all held. Crashes, leaks and undefined
// behaviour are caught by the sanitizers the programs are built with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Driver.h"
#include "Reader.h"
#include "kvexeng.h"

namespace kvexfuzz {

// ---- Small file helpers ---------------------------------------------------------

// Replaces the file's content by bytes; false on any failure.
inline bool WriteWhole(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + off, bytes.size() - off);
    if (w <= 0) {
      close(fd);
      return false;
    }
    off += static_cast<std::size_t>(w);
  }
  return close(fd) == 0;
}

// The file's whole content; ok is false when it cannot be read.
inline std::string ReadWhole(const std::string& path, bool& ok) {
  std::string out;
  ok = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0) {
      close(fd);
      return out;
    }
    if (got == 0) break;
    out.append(buf, static_cast<std::size_t>(got));
  }
  close(fd);
  ok = true;
  return out;
}

// Takes the next byte of the input, 0 once it is used up.
struct Cursor {
  std::string_view in;
  std::size_t at = 0;
  std::uint8_t Byte() { return at < in.size() ? static_cast<std::uint8_t>(in[at++]) : 0; }
  std::string_view Rest() const { return in.substr(std::min(at, in.size())); }
};

// ---- Command-line parser ----------------------------------------------------------

// What the parser produced, as one comparable text.
inline std::string ParseSummary(const kvex::Run& R) {
  const kvex::MS& M = R.M;
  std::string s = R.NFB.FName + '\1' + R.OFB.FName + '\1' + M.OutFName + '\1';
  s.append(M.OptLit, sizeof M.OptLit);
  s.append(M.SumType, sizeof M.SumType);
  const bool flags[] = {M.OvSumL, M.DeltaL, M.ChngL,  M.LongL,    M.RevdL,   M.CntlL,   M.NoListL,
                        M.DpDLC,  M.DpVbC,  M.DpVbFS, M.DpVbFC,   M.DpCppC,  M.DpBlkLnC, M.DpSemiC,
                        M.DpRemC, M.DpPdsC, M.RdPEof, M.XDpL,     M.RefmOv,  M.IgCase,  M.Max80L,
                        M.NoSS,   M.LoRefm, M.ApndOut, M.XTabChar, M.FMvLns};
  for (bool f : flags) s += f ? '1' : '0';
  s += M.SubChar;
  s += std::to_string(M.XTabVal) + '/' + std::to_string(M.OptLitIdx);
  return s;
}

// Parses text as the engine's command line (twice, in fresh runs) and checks
// what every parse promises: one listing type, at most one don't-process
// option, a tab width of one digit, the option text within its field, and the
// same result both times.
inline std::string CmdLinePath(std::string_view text) {
  const std::string line(text);
  kvex::Run A;
  kvex::CmdLnBkDown(A, line);
  const kvex::MS& M = A.M;
  const int types = M.OvSumL + M.DeltaL + M.ChngL + M.LongL + M.RevdL + M.CntlL + M.NoListL;
  if (types != 1) return "not exactly one listing type: " + std::to_string(types);
  const int dps = M.DpDLC + M.DpVbC + M.DpVbFS + M.DpVbFC + M.DpCppC + M.DpBlkLnC + M.DpSemiC +
                  M.DpRemC + M.DpPdsC;
  if (dps > 1) return "more than one don't-process option: " + std::to_string(dps);
  if (M.XTabVal < 0 || M.XTabVal > 9) return "tab width " + std::to_string(M.XTabVal);
  if (M.OptLitIdx < 0 || M.OptLitIdx > static_cast<int>(sizeof M.OptLit))
    return "option text index " + std::to_string(M.OptLitIdx);
  if (M.RetCode != 0) return "the parser set a return code";
  kvex::Run B;
  kvex::CmdLnBkDown(B, line);
  if (ParseSummary(A) != ParseSummary(B)) return "two parses of one line differ";
  return {};
}

// ---- Reader -----------------------------------------------------------------------

struct ReadLine {
  std::string text;
  std::int64_t recnum;
};

// Reads the block's lines from where MOpen left it until the end; calls is
// the most calls allowed before the reader counts as hanging. Returns a
// broken promise or "".
inline std::string ReadAll(const kvex::MS& M, kvex::FileBk& F, std::size_t calls,
                           std::vector<ReadLine>& out) {
  std::int64_t expect = F.FStNum;
  for (std::size_t c = 0; !F.EndF; ++c) {
    if (c > calls) return "the reader delivers more lines than the file can hold";
    kvex::MRead(M, &F);
    if (F.EndF) {
      if (F.MRdLnLen != 0) return "the end was reported with a line length";
      break;
    }
    const int len = F.MRdLnLen;
    if (len < 1 || len > kvex::MAXLINE) return "line length " + std::to_string(len);
    ++expect;
    if (F.MRdRecNum != expect)
      return "line number " + std::to_string(F.MRdRecNum) + " for line " + std::to_string(expect);
    if (F.MaxLnLen < len) return "longest line shorter than a delivered line";
    std::string t(F.RdBufP.data(), static_cast<std::size_t>(len));
    const std::size_t n = t.size();
    if (std::memchr(t.data(), kvex::CRCHAR, n) || std::memchr(t.data(), kvex::LFCHAR, n))
      return "a line end inside a line";
    if (!M.RdPEof && std::memchr(t.data(), kvex::EOFCHAR, n))
      return "an end-of-file character inside a line";
    if (M.XTabChar && M.XTabVal > 0) {
      // Only a tab that reached the last position of a full line stays a tab.
      const void* tab = std::memchr(t.data(), kvex::TABCHAR, n);
      if (tab != nullptr && static_cast<const char*>(tab) != t.data() + (kvex::MAXLINE - 1))
        return "a tab left in an expanded line";
    }
    out.push_back({std::move(t), F.MRdRecNum});
  }
  return {};
}

// The lines of data as the reader must deliver them, worked out on the whole
// text at once (no read blocks): line ends CR LF, CR and LF; an end-of-file
// character ends the input (as the file's last byte, or early without
// "ieof") or is kept with "ieof"; lines are cut at 1024 characters, and a
// line end right after a cut belongs to the cut line; tabs expand to width w
// when w > 0; an empty line ended by a line end becomes one blank. early
// tells whether an end-of-file character ended the input early or was kept.
inline std::vector<std::string> ModelLines(std::string_view data, bool ieof, int w, bool& early) {
  std::vector<std::string> lines;
  early = false;
  std::size_t pos = 0;
  const std::size_t n = data.size();
  auto takeLineEnd = [&] {
    if (pos < n && data[pos] == kvex::LFCHAR) {
      ++pos;
    } else if (pos < n && data[pos] == kvex::CRCHAR) {
      ++pos;
      if (pos < n && data[pos] == kvex::LFCHAR) ++pos;
    }
  };
  for (;;) {
    std::string line;
    bool delivered = false, end = false, lineEnd = false;
    while (!delivered && !end) {
      if (pos >= n) {
        if (line.empty()) end = true; else delivered = true;
        break;
      }
      const char ch = data[pos];
      if (ch == kvex::EOFCHAR) {
        if (pos == n - 1) {
          ++pos;
          if (line.empty()) end = true; else delivered = true;
          break;
        }
        if (!ieof) {
          if (line.empty()) {
            early = true;
            return lines;
          }
          delivered = true;
          break;
        }
        early = true;
      }
      ++pos;
      if (ch == kvex::CRCHAR) {
        if (pos < n && data[pos] == kvex::LFCHAR) ++pos;
        lineEnd = delivered = true;
        break;
      }
      if (ch == kvex::LFCHAR) {
        lineEnd = delivered = true;
        break;
      }
      line += ch;
      if (line.size() >= static_cast<std::size_t>(kvex::MAXLINE)) {
        takeLineEnd();
        delivered = true;
        break;
      }
      if (ch == kvex::TABCHAR && w > 0) {
        const std::size_t p = line.size() - 1;
        const std::size_t k = static_cast<std::size_t>(w) - (p + 1) % static_cast<std::size_t>(w);
        const std::size_t to = std::min(p + k, static_cast<std::size_t>(kvex::MAXLINE));
        line.resize(p);
        line.append(to - p, kvex::BLKCHAR);
        if (line.size() >= static_cast<std::size_t>(kvex::MAXLINE)) {
          takeLineEnd();
          delivered = true;
          break;
        }
      }
    }
    if (end) return lines;
    if (lineEnd && line.empty()) line = " ";
    lines.push_back(std::move(line));
  }
}

// Input: option byte (bit 0 "ieof", bit 1 tab expansion, bit 2 padding that
// puts the data across the read-block boundary), tab digit, two bytes of
// start line, one byte of padding shift, then the file's bytes. The file is
// read whole, then positioned again at a start line and read from there;
// the lines must be the same whatever the start.
// Reads newPath and oldPath with runs of equal lines taken from both at once
// (at most longest lines a run, a line from each where no run is taken) and
// beside them line by line; after every step both readers must stand as
// their line-by-line twins do (marks aside when the runs note none).
// Returns a broken promise or "".
inline std::string SameRunsPath(const kvex::MS& M, const std::string& newPath,
                                const std::string& oldPath, int longest, std::size_t calls,
                                kvex::RunMarks marks) {
  kvex::Run R;
  R.M.RdPEof = M.RdPEof;
  R.M.XTabChar = M.XTabChar;
  R.M.XTabVal = M.XTabVal;
  kvex::FileBk& N = R.NFB;
  kvex::FileBk& O = R.OFB;
  kvex::FileBk RefN, RefO;
  if (!N.FHdl.Open(newPath) || !RefN.FHdl.Open(newPath) || !O.FHdl.Open(oldPath) ||
      !RefO.FHdl.Open(oldPath))
    return "cannot open the inputs of the runs";
  kvex::MOpen(R, &N, &O);
  kvex::MOpen(R, &RefN, &RefO);
  for (std::size_t c = 0; !(N.EndF && O.EndF); ++c) {
    if (c > calls) return "runs of equal lines never end";
    int k = kvex::MReadSameRun(R.M, &N, &O, longest, marks);
    if (k < 0 || k > longest) return "a run of " + std::to_string(k) + " lines";
    if (k == 0) {
      kvex::MRead(R.M, &N);
      kvex::MRead(R.M, &O);
      k = 1;
    }
    for (int i = 0; i < k; ++i) {
      kvex::MRead(R.M, &RefN);
      kvex::MRead(R.M, &RefO);
    }
    for (const auto& [F, Ref] : {std::pair<kvex::FileBk*, kvex::FileBk*>{&N, &RefN}, {&O, &RefO}}) {
      const std::string at = " after line " + std::to_string(Ref->MRdRecNum);
      if (F->EndF != Ref->EndF) return "the end differs from reading line by line" + at;
      if (F->MRdRecNum != Ref->MRdRecNum || F->MRdLnLen != Ref->MRdLnLen)
        return "a run leaves another line number or length" + at;
      if (F->MaxLnLen != Ref->MaxLnLen) return "a run leaves another longest line" + at;
      if (F->EarlyEof != Ref->EarlyEof) return "a run notes the early end otherwise" + at;
      if (F->FilePos - F->FRdSz != Ref->FilePos - Ref->FRdSz) return "a run stops elsewhere" + at;
      if (marks == kvex::RunMarks::Note && F->Marks != Ref->Marks)
        return "a run leaves other line marks" + at;
    }
  }
  return {};
}

inline std::string ReaderPath(const std::string& path, std::string_view input) {
  Cursor c{input};
  const std::uint8_t opt = c.Byte();
  const std::uint8_t digit = c.Byte();
  const std::uint16_t start = static_cast<std::uint16_t>(c.Byte() | (c.Byte() << 8));
  const std::uint8_t shift = c.Byte();
  std::string data;
  if (opt & 4) {
    // A blank-free filler of lines that ends a few bytes before or after the
    // end of the first read block.
    const std::size_t pad = static_cast<std::size_t>(kvex::MAXBUF) - 32 + (shift % 64);
    data.assign(pad, 'a');
    for (std::size_t i = 96; i < pad; i += 97) data[i] = '\n';
  }
  data.append(c.Rest());
  if (!WriteWhole(path, data)) return "cannot write the input file";

  kvex::Run R;
  R.M.RdPEof = (opt & 1) != 0;
  R.M.XTabChar = (opt & 2) != 0;
  R.M.XTabVal = static_cast<std::int16_t>(R.M.XTabChar ? digit % 10 : 0);
  if (!R.NFB.FHdl.Open(path) || !R.OFB.FHdl.Open(path)) return "cannot open the input file";
  const std::size_t calls = data.size() + 3;

  std::vector<ReadLine> whole, part;
  R.NFB.FStNum = R.OFB.FStNum = 0;
  kvex::MOpen(R, &R.NFB, &R.OFB);
  if (std::string e = ReadAll(R.M, R.NFB, calls, whole); !e.empty()) return e;
  std::size_t longest = 0;
  for (const auto& l : whole) longest = std::max(longest, l.text.size());
  if (static_cast<std::size_t>(R.NFB.MaxLnLen) != longest) return "longest line not recorded";
  bool early = false;
  const std::vector<std::string> model = ModelLines(data, R.M.RdPEof, R.M.XTabChar ? R.M.XTabVal : 0, early);
  if (model.size() != whole.size())
    return std::to_string(whole.size()) + " lines delivered, " + std::to_string(model.size()) + " expected";
  for (std::size_t i = 0; i < model.size(); ++i)
    if (model[i] != whole[i].text) return "line " + std::to_string(i + 1) + " is not as expected";
  if (early != R.NFB.EarlyEof) return "the early end is not noted as expected";

  const std::int32_t k = static_cast<std::int32_t>(start % (whole.size() + 2));
  R.NFB.FStNum = k;
  kvex::MOpen(R, &R.NFB, &R.OFB);
  if (std::string e = ReadAll(R.M, R.NFB, calls, part); !e.empty()) return e;
  const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(k), whole.size());
  if (part.size() != whole.size() - from)
    return "starting at line " + std::to_string(k + 1) + " gives " + std::to_string(part.size()) +
           " lines, not " + std::to_string(whole.size() - from);
  for (std::size_t i = 0; i < part.size(); ++i)
    if (part[i].text != whole[from + i].text)
      return "starting at line " + std::to_string(k + 1) + " gives another line " +
             std::to_string(from + i + 1);

  // Runs of equal lines against a copy of the file, with one byte changed
  // somewhere unless the option byte asks for the same bytes.
  std::string other = data;
  if (!(opt & 8) && !other.empty()) {
    const std::size_t at = (static_cast<std::size_t>(start) * 131 + shift) % other.size();
    other[at] = static_cast<char>(other[at] ^ (digit | 1));
  }
  const std::string otherPath = path + ".o";
  if (!WriteWhole(otherPath, other)) return "cannot write the second input file";
  const int runMost = 1 + static_cast<int>(start % kvex::MAXRDLNS);
  const kvex::RunMarks marks =
      (start / kvex::MAXRDLNS) % 2 == 0 ? kvex::RunMarks::Note : kvex::RunMarks::Skip;
  return SameRunsPath(R.M, path, otherPath, runMost, calls, marks);
}

// ---- A whole run --------------------------------------------------------------------

inline constexpr const char* kTypes[] = {"", "chng", "delta", "long", "ovsum", "cntl", "revdel", "nolst"};
inline constexpr const char* kFlags[] = {"ieof", "xdpl", "rovr", "icas", "mx80", "noss", "lorl", "fmvl"};
inline constexpr const char* kDps[] = {"ddlc", "dvbc", "dvfs", "dvfc", "dcpp", "dblk", "dsem", "drem", "dpds"};
inline constexpr std::size_t kMaxWords = 200;       // bytes of free option text taken from the input
inline constexpr std::size_t kRepeatLines = kvex::SECTIONLINES + 100;  // lines a repeated file reaches: two sections
inline constexpr std::size_t kRepeatBytes = 512 * 1024;
inline constexpr std::size_t kListLine = 132;        // longest listing line
inline constexpr std::size_t kDeckLine = 1024;       // longest data line of an update deck

inline constexpr std::uint32_t kRepeatOneIn = 8;  // share of inputs whose repeat byte counts

// Whether the input's repeat byte is heeded: the top byte of the FNV-1a hash
// of all its bytes falls into the first of kRepeatOneIn classes (the top
// bits, since the low bits of FNV-1a depend only on the low bits of the
// bytes). Every mutation moves the hash, so repeating inputs stay rare among
// the mutants.
inline bool RepeatGate(std::string_view input) {
  std::uint32_t h = 2166136261u;
  for (char ch : input) h = (h ^ static_cast<std::uint8_t>(ch)) * 16777619u;
  return (h >> 24) % kRepeatOneIn == 0;
}

// The end messages of a completed run, as the block receives them.
inline bool IsEndText(const std::string& t) {
  return t == "The processed files have differences            ." ||
         t == "The processed files compare as filtered equivalent files. " ||
         t == "The processed files compare as equivalent files. ";
}

// Free option text from the input: the bytes up to a line feed, without NUL,
// and with every "ot=" made harmless so that the listing cannot be sent
// anywhere but the run's own directory.
inline std::string OptionWords(std::string_view raw) {
  std::string w;
  for (char ch : raw) {
    if (ch == '\n' || w.size() >= kMaxWords) break;
    if (ch != '\0') w += ch;
  }
  for (std::size_t i = 0; i + 2 < w.size(); ++i)
    if ((w[i] == 'o' || w[i] == 'O') && (w[i + 1] == 't' || w[i + 1] == 'T') && w[i + 2] == '=')
      w[i + 2] = '_';
  return w;
}

// Content repeated until it reaches two sections (bounded in bytes). With
// tagged, every line of the n-th copy (ended by LF, CR LF or CR) starts with
// "n:", so the lines are
// distinct: a section of thousands of equal lines against another makes the
// matcher's candidate chains long and a run take seconds under the fuzzer.
// The lines of a copy are counted as the reader ends them (LF, CR LF, lone
// CR, with a last CR joining the next copy's first LF), so that a copy of
// mixed line ends does not make the file several sections long.
inline std::string Repeated(std::string_view s, bool tagged) {
  std::string base(s.empty() ? std::string_view("x\n") : s);
  if (base.back() != '\n' && base.back() != '\r') base += '\n';
  std::size_t per = 0;
  for (std::size_t k = 0; k < base.size(); ++k) {
    const char next = k + 1 < base.size() ? base[k + 1] : tagged ? '0' : base[0];
    if (base[k] == '\n' || (base[k] == '\r' && next != '\n')) ++per;
  }
  std::string out;
  for (std::size_t lines = 0, copy = 0; lines < kRepeatLines && out.size() < kRepeatBytes;
       lines += per, ++copy) {
    if (!tagged) {
      out += base;
      continue;
    }
    const std::string tag = std::to_string(copy) + ':';
    out += tag;
    for (std::size_t k = 0; k < base.size(); ++k) {
      out += base[k];
      const bool lineEnd = base[k] == '\n' ||
                           (base[k] == '\r' && (k + 1 == base.size() || base[k + 1] != '\n'));
      if (lineEnd && k + 1 < base.size()) out += tag;
    }
  }
  return out;
}

// Checks every line of a listing: ended by CR LF and within its width.
inline std::string CheckListing(const std::string& text, bool deck) {
  const std::size_t width = deck ? kDeckLine : kListLine;
  std::size_t at = 0, line = 0;
  while (at < text.size()) {
    ++line;
    std::size_t lf = text.find('\n', at);
    if (lf == std::string::npos) return "listing line " + std::to_string(line) + " has no line end";
    if (lf == at || text[lf - 1] != '\r')
      return "listing line " + std::to_string(line) + " does not end in CR LF";
    const std::size_t len = lf - 1 - at;
    if (len > width)
      return "listing line " + std::to_string(line) + " has " + std::to_string(len) + " characters";
    at = lf + 1;
  }
  return {};
}

// Input: listing-type byte, option-flag byte, don't-process byte (bit 7: the
// listing exists before the run), tab digit byte (below 20: "xtab=" and the
// digit), substitution byte (0: none), repeat byte (heeded only where
// RepeatGate lets it), two bytes giving the new
// file's share, free option text up to a line feed, then the bytes of the new
// file and of the old file. The run works in dir (which must exist and belong
// to the caller) on dir/n.txt and dir/o.txt and lists to dir/out.lst.
inline std::string RunPath(const std::string& dir, std::string_view input) {
  Cursor c{input};
  const std::uint8_t type = c.Byte();
  const std::uint8_t flags = c.Byte();
  const std::uint8_t dp = c.Byte();
  const std::uint8_t tab = c.Byte();
  const std::uint8_t subc = c.Byte();
  const std::uint8_t rep = c.Byte();
  const std::uint16_t share = static_cast<std::uint16_t>(c.Byte() | (c.Byte() << 8));
  std::string_view rest = c.Rest();
  const std::string words = OptionWords(rest);
  const std::size_t wordsEnd = rest.find('\n');
  rest = wordsEnd == std::string_view::npos ? std::string_view() : rest.substr(wordsEnd + 1);
  const std::size_t cut = rest.empty() ? 0 : share % (rest.size() + 1);
  std::string newText(rest.substr(0, cut)), oldText(rest.substr(cut));
  // A file repeated into two sections (1 the new file, 2 the old, 3 both
  // with distinct lines; 0x40 one line more for the old one). Such a run
  // takes hundreds of times longer than any other under instrumentation,
  // and a single header byte would survive almost every mutation, so the
  // fuzzer would spend nearly all its time there: the repetition also needs
  // the input's hash to fall into one of kRepeatOneIn classes, which a
  // mutation of a repeating input keeps only that often.
  const int repeat = RepeatGate(input) ? rep & 0xbf : 0;
  if (repeat == 1 || repeat == 3) newText = Repeated(newText, repeat == 3);
  if (repeat == 2 || repeat == 3) oldText = Repeated(oldText, repeat == 3) + (rep & 0x40 ? "y\n" : "");

  const std::string np = dir + "/n.txt", op = dir + "/o.txt", lp = dir + "/out.lst";
  if (!WriteWhole(np, newText) || !WriteWhole(op, oldText)) return "cannot write the inputs";
  unlink(lp.c_str());
  const bool listingBefore = (dp & 0x80) != 0;
  if (listingBefore && !WriteWhole(lp, "")) return "cannot write the listing";

  std::string line = np + ' ' + op;
  if (const char* t = kTypes[type % 8]; *t) line += std::string(" ") + t;
  for (int b = 0; b < 8; ++b)
    if (flags & (1 << b)) line += std::string(" ") + kFlags[b];
  if ((dp & 0x7f) % 10 != 0) line += std::string(" ") + kDps[(dp & 0x7f) % 10 - 1];
  if (tab < 20) line += " xtab=" + std::string(1, static_cast<char>('0' + tab % 10));
  if (subc != 0) line += std::string(" subc=\"") + static_cast<char>(subc) + '"';
  if (listingBefore) line += " apnd";
  // The listing name goes before the free text: a "subc" at the end of the
  // free text takes the character two places on, which would swallow an
  // "ot=" after it and send the listing to the default name in the current
  // directory.
  line += " ot=" + lp;
  if (!words.empty()) line += ' ' + words;

  kvex::Run P;
  kvex::CmdLnBkDown(P, line);  // what the run will have parsed
  if (P.M.OutFName != lp) return "the listing name was not taken from the command line";

  kvex::Run R;
  const std::uint16_t rc = kvex::WINMAIN(R, line);

  bool ok = false;
  if (ReadWhole(np, ok) != newText || !ok) return "the new file was changed";
  if (ReadWhole(op, ok) != oldText || !ok) return "the old file was changed";
  bool listed = false;
  const std::string listing = ReadWhole(lp, listed);

  if (rc == kvex::ERR_OUT_F_OPEN) {
    if (P.M.ApndOut && !listingBefore && !P.M.NoListL) return {};
    return "return code 24 with a listing that can be written";
  }
  if (rc != kvex::CMPOK) return "return code " + std::to_string(rc);
  if (!IsEndText(R.DirectText)) return "end text \"" + R.DirectText + "\"";
  if (P.M.NoListL) {
    if (listed && !listingBefore) return "a listing was written with nolst";
    return {};
  }
  if (!listed) return "no listing";
  // A control character asked for as the substitution (subc="<LF>") is
  // written as asked and may split listing lines; nothing else may.
  const auto sub = static_cast<unsigned char>(P.M.SubChar);
  if (sub >= 32 && sub != 127)
    if (std::string e = CheckListing(listing, P.M.RevdL); !e.empty()) return e;
  const std::string head = P.M.RevdL ? "./ *       The processed files" : " INFORM01: The processed files";
  std::size_t last = listing.rfind('\n', listing.size() >= 2 ? listing.size() - 2 : 0);
  last = last == std::string::npos ? 0 : last + 1;
  if (listing.compare(last, head.size(), head) != 0) return "the listing does not end with the end message";
  return {};
}

}  // namespace kvexfuzz

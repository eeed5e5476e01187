// Fuzzes the comparison as rows: two arbitrary files, an arbitrary listing
// type and options, with a checking sink attached and the "pairs=" file
// written. Every line of both files must come exactly once, in file order,
// its bytes and line end rebuilding the file; the rows must agree with the
// totals; the data file must be JSON Lines with one record per row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "Driver.h"
#include "FuzzPaths.h"
#include "FuzzTarget.h"
#include "RowFeed.h"

namespace {

// Checks each row as it comes and rebuilds both files from them.
class CheckingSink : public kvex::RowSink {
 public:
  bool begin(const kvex::RowRunInfo&) override { return true; }

  void row(const kvex::Row& r) override {
    using K = kvex::RowKind;
    const bool wantNew = r.kind == K::Match || r.kind == K::Reformat || r.kind == K::Insert ||
                         r.kind == K::MovedInsert || r.kind == K::IgnoredNew;
    const bool wantOld = r.kind == K::Match || r.kind == K::Reformat || r.kind == K::Delete ||
                         r.kind == K::MovedDelete || r.kind == K::IgnoredOld;
    if (r.nw.present() != wantNew || r.old.present() != wantOld) Fault("sides do not fit the kind");
    Side(r.nw, 0);
    Side(r.old, 1);
    const bool change = r.kind != K::Match && r.kind != K::IgnoredNew && r.kind != K::IgnoredOld;
    if (change != (r.block > 0)) Fault("block number on the wrong rows");
    if (change && r.block != lastBlock && r.block != lastBlock + 1) Fault("block numbers skip");
    if (change) lastBlock = r.block;
    const bool moved = r.kind == K::MovedInsert || r.kind == K::MovedDelete;
    if (moved != (r.partner > 0)) Fault("partner on the wrong rows");
    ++count[static_cast<int>(r.kind)];
    ++rows;
  }

  bool end(const kvex::RowTotals& t) override {
    totals = t;
    ended = true;
    return true;
  }

  void Fault(const char* what) {
    if (fault.empty()) fault = what;
  }

  std::string rebuilt[2];
  std::int64_t next[2] = {1, 1};
  std::int64_t count[8] = {};
  std::int64_t rows = 0;
  std::int64_t lastBlock = 0;
  kvex::RowTotals totals;
  bool ended = false;
  std::string fault;

 private:
  void Side(const kvex::RowSide& s, int k) {
    if (!s.present()) return;
    if (s.line != next[k]) Fault("a side's lines are out of order");
    next[k] = s.line + 1;
    rebuilt[k].append(s.text, s.len);
    if (s.cut && s.eol != kvex::RowEol::None) Fault("a cut line with a line end");
    rebuilt[k] += s.eol == kvex::RowEol::Lf     ? "\n"
                  : s.eol == kvex::RowEol::CrLf ? "\r\n"
                  : s.eol == kvex::RowEol::Cr   ? "\r"
                                                : "";
  }
};

// The bytes the reader takes as lines: without "ieof" an end-of-file
// character ends the input, and one that is a file's last byte is never data.
std::string LineBytes(std::string s, bool ieof) {
  if (!ieof) {
    const std::size_t e = s.find('\x1a');
    if (e != std::string::npos) s.resize(e);
  }
  if (!s.empty() && s.back() == '\x1a') s.pop_back();
  return s;
}

std::string PairsPath(const std::string& dir, std::string_view input) {
  kvexfuzz::Cursor c{input};
  const std::uint8_t type = c.Byte();
  const std::uint8_t flags = c.Byte();
  const std::uint8_t dp = c.Byte();
  const std::uint8_t tab = c.Byte();
  const std::uint16_t share = static_cast<std::uint16_t>(c.Byte() | (c.Byte() << 8));
  const std::string_view rest = c.Rest();
  const std::size_t cut = rest.empty() ? 0 : share % (rest.size() + 1);
  const std::string newText(rest.substr(0, cut)), oldText(rest.substr(cut));
  const std::string np = dir + "/pn.txt", op = dir + "/po.txt", lp = dir + "/p.lst",
                    jp = dir + "/p.jsonl";
  if (!kvexfuzz::WriteWhole(np, newText) || !kvexfuzz::WriteWhole(op, oldText))
    return "cannot write the inputs";
  std::string line = np + ' ' + op;
  if (const char* t = kvexfuzz::kTypes[type % 8]; *t) line += std::string(" ") + t;
  for (int b = 0; b < 8; ++b)
    if (flags & (1 << b)) line += std::string(" ") + kvexfuzz::kFlags[b];
  if (dp % 10 != 0) line += std::string(" ") + kvexfuzz::kDps[dp % 10 - 1];
  if (tab < 20) line += " xtab=" + std::string(1, static_cast<char>('0' + tab % 10));
  line += " ot=" + lp + " pairs=" + jp;

  auto sink = std::make_shared<CheckingSink>();
  kvex::Run R;
  kvex::AttachRowSink(R, sink);
  const std::uint16_t rc = kvex::WINMAIN(R, line);
  if (rc != kvex::CMPOK) return "return code " + std::to_string(rc);
  if (!sink->fault.empty()) return sink->fault;
  if (!sink->ended) return "the sink was not ended";
  const bool ieof = (flags & 1) != 0;
  if (sink->rebuilt[0] != LineBytes(newText, ieof)) return "the new file is not rebuilt";
  if (sink->rebuilt[1] != LineBytes(oldText, ieof)) return "the old file is not rebuilt";

  using K = kvex::RowKind;
  const auto n = [&](K k) { return sink->count[static_cast<int>(k)]; };
  const kvex::RowTotals& t = sink->totals;
  if (n(K::Match) != t.matched) return "match rows and the matched total differ";
  if (!R.M.RevdL && n(K::Reformat) != t.reformatted) return "reformat rows and the total differ";
  if (n(K::Insert) + n(K::MovedInsert) != t.inserted) return "insert rows and the total differ";
  if (n(K::Delete) + n(K::MovedDelete) != t.deleted) return "delete rows and the total differ";
  if (n(K::IgnoredNew) != t.dpNew || n(K::IgnoredOld) != t.dpOld)
    return "ignored rows and the don't-process totals differ";
  if (n(K::MovedInsert) != t.moved) return "moved rows and the moved total differ";

  // The data file: one JSON record per row between the header and the totals.
  bool ok = false;
  const std::string data = kvexfuzz::ReadWhole(jp, ok);
  if (!ok || data.empty() || data.back() != '\n') return "no complete data file";
  std::int64_t records = 0;
  for (std::size_t pos = 0; pos < data.size();) {
    const std::size_t e = data.find('\n', pos);
    if (!nlohmann::json::accept(data.substr(pos, e - pos))) return "a record is not JSON";
    ++records;
    pos = e + 1;
  }
  if (records != sink->rows + 2) return "the data file's records and the rows differ";
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvexfuzz::Check(PairsPath(kvexfuzz::ScratchDir(), {reinterpret_cast<const char*>(data), size}));
  return 0;
}

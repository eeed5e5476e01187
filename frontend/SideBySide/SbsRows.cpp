// Reading the pairs file into side-by-side rows.
#include "SbsRows.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <malloc.h>

#include <algorithm>
#include <deque>
#include <future>
#include <optional>
#include <thread>

namespace kvsbs {

namespace {

// Bytes read per chunk; each chunk is parsed on its own thread and its texts
// become one arena block, so offsets within a block fit 32 bits.
constexpr qint64 kChunkBytes = 1 << 20;
// Most chunks parsed at once; two more are held, read ahead. Bounds the
// memory held by chunks in flight.
constexpr unsigned kMaxThreads = 8;
constexpr unsigned kReadAhead = 2;
// The row of every kLineStride-th line is kept for going to a line.
constexpr qint64 kLineStride = 256;
// The longest text one cell can hold (the engine cuts lines at 1024
// characters, at most 4 bytes each).
constexpr qsizetype kMaxCellBytes = 0xFFFF;

// One side of a parsed record before it becomes part of a row.
struct SideRec {
  qint64 line = 0;
  qint64 partner = 0;
  std::uint32_t block = 0;  // arena block, filled in when the chunk is merged
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  LineKind kind = LineKind::None;
  std::uint8_t flags = 0;
};

struct Record {
  SideRec side[2];  // indexed by Side
  qint64 at = 0;    // the record's line within its chunk
};

struct ChunkOut {
  std::unique_ptr<std::string> arena = std::make_unique<std::string>();
  std::vector<Record> records;
  std::optional<Header> header;
  qint64 headerLine = -1;  // local line of the header record
  std::optional<Totals> totals;
  qint64 totalsLine = -1;
  qint64 lines = 0;
  qint64 firstRecordLine = -1;
  qint64 lastRecordLine = -1;
  QString error;
  qint64 errorLine = -1;
};

struct KindInfo {
  const char* name;
  LineKind newKind;
  LineKind oldKind;
};
constexpr KindInfo kKinds[] = {
    {"match", LineKind::Match, LineKind::Match},
    {"reformat", LineKind::Reformat, LineKind::Reformat},
    {"insert", LineKind::Insert, LineKind::None},
    {"delete", LineKind::None, LineKind::Delete},
    {"moved-insert", LineKind::MovedInsert, LineKind::None},
    {"moved-delete", LineKind::None, LineKind::MovedDelete},
    {"ignored-new", LineKind::IgnoredNew, LineKind::None},
    {"ignored-old", LineKind::None, LineKind::IgnoredOld},
};

std::optional<LineEnd> EndOf(const QJsonValue& v) {
  const QString s = v.toString();
  if (s == QLatin1String("lf")) return LineEnd::Lf;
  if (s == QLatin1String("crlf")) return LineEnd::CrLf;
  if (s == QLatin1String("cr")) return LineEnd::Cr;
  if (s == QLatin1String("none")) return LineEnd::None;
  return std::nullopt;
}

// A file of the header; a name that is not UTF-8 ("name_raw")
// comes one code point a byte and is shown decoded, U+FFFD for bad bytes.
FileInfo FileOf(const QJsonObject& o) {
  QString name = o.value(QLatin1String("name")).toString();
  if (o.value(QLatin1String("name_raw")).toBool(false)) name = QString::fromUtf8(name.toLatin1());
  return {name, o.value(QLatin1String("size")).toInteger(), o.value(QLatin1String("mtime")).toString()};
}

// The header record's fields; false when it does not name format
// "kvex-pairs" version 1.
bool ParseHeader(const QJsonObject& o, Header& h, QString& error) {
  if (o.value(QLatin1String("format")).toString() != QLatin1String("kvex-pairs") ||
      o.value(QLatin1String("version")).toInteger() != 1) {
    error = QStringLiteral("not a kvex-pairs version 1 file");
    return false;
  }
  h.newFile = FileOf(o.value(QLatin1String("new")).toObject());
  h.oldFile = FileOf(o.value(QLatin1String("old")).toObject());
  const QJsonObject opts = o.value(QLatin1String("options")).toObject();
  h.listing = opts.value(QLatin1String("listing")).toString();
  for (const QJsonValue& k : opts.value(QLatin1String("keywords")).toArray()) h.keywords << k.toString();
  h.xtab = int(opts.value(QLatin1String("xtab")).toInteger(0));
  return true;
}

Totals ParseTotals(const QJsonObject& o) {
  Totals t;
  t.present = true;
  auto n = [&o](const char* key) { return o.value(QLatin1String(key)).toInteger(); };
  t.newLines = n("new_lines");
  t.oldLines = n("old_lines");
  t.matched = n("matched");
  t.reformatted = n("reformatted");
  t.inserted = n("inserted");
  t.deleted = n("deleted");
  t.moved = n("moved");
  t.dpNew = n("dp_new");
  t.dpOld = n("dp_old");
  t.pairChanges = n("pair_changes");
  t.endMessage = o.value(QLatin1String("end_message")).toString();
  t.returnCode = int(n("return_code"));
  return t;
}

// The keys of one side of a row record.
struct SideKeys {
  QLatin1StringView number, text, raw, eol, cut, prefix;
};
constexpr SideKeys kNewKeys{QLatin1StringView("new"), QLatin1StringView("new_text"), QLatin1StringView("new_raw"),
                            QLatin1StringView("new_eol"), QLatin1StringView("new_cut"), QLatin1StringView("new_")};
constexpr SideKeys kOldKeys{QLatin1StringView("old"), QLatin1StringView("old_text"), QLatin1StringView("old_raw"),
                            QLatin1StringView("old_eol"), QLatin1StringView("old_cut"), QLatin1StringView("old_")};

// Fills one side of a row record from its keys; the text's bytes
// go into the arena. False with a message when the side's keys contradict
// its kind.
bool ParseSide(const QJsonObject& o, const SideKeys& keys, LineKind kind, std::string& arena, SideRec& out,
               QString& error) {
  const QLatin1StringView numberKey = keys.number;
  const QJsonValue number = o.value(numberKey);
  out.kind = kind;
  if (kind == LineKind::None) {
    if (!number.isNull() && !number.isUndefined()) {
      error = QStringLiteral("\"%1\" given for a side that has no line").arg(numberKey);
      return false;
    }
    return true;
  }
  if (!number.isDouble() || number.toInteger(0) < 1) {
    error = QStringLiteral("\"%1\" is not a line number").arg(numberKey);
    return false;
  }
  out.line = number.toInteger();
  const QString text = o.value(keys.text).toString();
  const bool raw = o.value(keys.raw).toBool(false);
  QByteArray bytes;
  if (raw) {
    // One code point per byte: the exact bytes of the line.
    bytes.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text.at(i).unicode();
      if (c > 0xFF) {
        error = QStringLiteral("raw text holds a character above U+00FF");
        return false;
      }
      bytes[i] = char(c);
    }
    out.flags |= CELL_RAW;
  } else {
    bytes = text.toUtf8();
  }
  if (bytes.size() > kMaxCellBytes) {
    error = QStringLiteral("a line text longer than %1 bytes").arg(kMaxCellBytes);
    return false;
  }
  const std::optional<LineEnd> end = EndOf(o.value(keys.eol));
  if (!end) {
    error = QStringLiteral("\"%1\" is not lf, crlf, cr or none").arg(keys.eol);
    return false;
  }
  out.flags |= std::uint8_t(int(*end) << CELL_EOL_SHIFT);
  if (o.value(keys.cut).toBool(false)) out.flags |= CELL_CUT;
  out.offset = std::uint32_t(arena.size());
  out.length = std::uint16_t(bytes.size());
  arena.append(bytes.constData(), std::size_t(bytes.size()));
  if (kind == LineKind::MovedInsert || kind == LineKind::MovedDelete) {
    const QJsonValue partner = o.value(QLatin1String("partner"));
    if (!partner.isDouble() || partner.toInteger(0) < 1) {
      error = QStringLiteral("a moved line without its partner's line number");
      return false;
    }
    out.partner = partner.toInteger();
  }
  return true;
}

// When both sides' texts are the same bytes (most matched pairs),
// the old side shares the new side's copy and the arena loses the second.
void ShareEqualText(Record& r, std::string& arena) {
  SideRec& n = r.side[int(Side::New)];
  SideRec& o = r.side[int(Side::Old)];
  if (n.kind == LineKind::None || o.kind == LineKind::None || n.length != o.length) return;
  if (o.offset != n.offset + n.length || o.offset + o.length != arena.size()) return;
  if (arena.compare(n.offset, n.length, arena, o.offset, o.length) != 0) return;
  arena.resize(o.offset);
  o.offset = n.offset;
}

// Parses every line of one chunk; stops at the first bad record.
void ParseChunk(const QByteArray& chunk, ChunkOut& out) {
  out.arena->reserve(std::size_t(chunk.size() / 2));
  qsizetype at = 0;
  while (at < chunk.size()) {
    qsizetype end = chunk.indexOf('\n', at);
    if (end < 0) end = chunk.size();
    const qint64 line = out.lines++;
    const QByteArrayView text(chunk.constData() + at, end - at);
    at = end + 1;
    if (text.trimmed().isEmpty()) continue;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &perr);
    if (!doc.isObject()) {
      out.error = perr.error != QJsonParseError::NoError ? perr.errorString()
                                                         : QStringLiteral("not a JSON object");
      out.errorLine = line;
      return;
    }
    if (out.firstRecordLine < 0) out.firstRecordLine = line;
    out.lastRecordLine = line;
    const QJsonObject o = doc.object();
    const QString type = o.value(QLatin1String("type")).toString();
    if (type == QLatin1String("row")) {
      const QString kind = o.value(QLatin1String("kind")).toString();
      const KindInfo* info = nullptr;
      for (const KindInfo& k : kKinds)
        if (kind == QLatin1String(k.name)) info = &k;
      if (info == nullptr) {
        out.error = QStringLiteral("unknown row kind \"%1\"").arg(kind);
        out.errorLine = line;
        return;
      }
      Record r;
      r.at = line;
      if (!ParseSide(o, kNewKeys, info->newKind, *out.arena,
                     r.side[int(Side::New)], out.error) ||
          !ParseSide(o, kOldKeys, info->oldKind, *out.arena,
                     r.side[int(Side::Old)], out.error)) {
        out.errorLine = line;
        return;
      }
      ShareEqualText(r, *out.arena);
      out.records.push_back(r);
    } else if (type == QLatin1String("header")) {
      Header h;
      if (out.header || !ParseHeader(o, h, out.error)) {
        if (out.error.isEmpty()) out.error = QStringLiteral("a second header record");
        out.errorLine = line;
        return;
      }
      out.header = h;
      out.headerLine = line;
    } else if (type == QLatin1String("totals")) {
      out.totals = ParseTotals(o);
      out.totalsLine = line;
    }
    // Records of other types are left for later versions' readers.
  }
}

}  // namespace

bool IsChangeKind(LineKind k) {
  switch (k) {
    case LineKind::Reformat:
    case LineKind::Insert:
    case LineKind::Delete:
    case LineKind::MovedInsert:
    case LineKind::MovedDelete:
      return true;
    default:
      return false;
  }
}

// Lays records out as rows as they come, holding none back. The inserted
// and deleted lines of a run face each other, the k-th inserted line
// opposite the k-th deleted one, whichever file's lines come first: a line
// of the second file goes into the first row of the run that still has a
// filler on its side opposite a changed line, after its file's lines
// already placed. A don't-process line keeps its place in its file and
// stands in a row of its own, unless it follows a don't-process line of the
// other file that still faces a filler. Every other record is a row of its
// own and ends the run.
class RowBuilder {
 public:
  explicit RowBuilder(Rows& rows) : rows_(rows) {}

  // Adds one record; false with a message when a line number does
  // not continue its file's numbering.
  bool Push(Record r, QString& error) {
    for (int s = 0; s < 2; ++s) {
      SideRec& c = r.side[s];
      if (c.kind == LineKind::None) continue;
      if (c.line != rows_.lineCount_[s] + 1) {
        error = QStringLiteral("%1 line %2 follows line %3")
                    .arg(s == int(Side::New) ? QStringLiteral("new") : QStringLiteral("old"))
                    .arg(c.line)
                    .arg(rows_.lineCount_[s]);
        return false;
      }
      rows_.lineCount_[s] = c.line;
      if (prevCut_[s]) c.flags |= CELL_CONTINUED;
      prevCut_[s] = (c.flags & CELL_CUT) != 0;
    }
    if (!Waits(r)) {
      Emit(r.side[0], r.side[1]);
      next_[0] = next_[1] = Count();  // the run ends here
      return true;
    }
    const int s = r.side[0].kind != LineKind::None ? 0 : 1;
    const int o = 1 - s;
    SideRec& c = r.side[s];
    if (IsIgnored(c.kind)) {
      const qint64 last = Count() - 1;
      if (last >= next_[s] && At(last).kind[s] == LineKind::None && IsIgnored(At(last).kind[o])) {
        Place(last, s, c);
      } else {
        Emit(s == 0 ? c : SideRec{}, s == 1 ? c : SideRec{});
      }
      next_[s] = Count();
      return true;
    }
    for (qint64 row = next_[s]; row < Count(); ++row) {
      Rows::Packed& p = At(row);
      if (p.kind[s] == LineKind::None && (p.kind[o] == LineKind::Insert || p.kind[o] == LineKind::Delete)) {
        c.flags |= CELL_PAIRED;
        p.flags[o] |= CELL_PAIRED;
        Place(row, s, c);
        next_[s] = row + 1;
        return true;
      }
    }
    Emit(s == 0 ? c : SideRec{}, s == 1 ? c : SideRec{});
    next_[s] = Count();
    return true;
  }

  void SetHeader(const Header& h) { rows_.header_ = h; }
  void SetTotals(const Totals& t) { rows_.totals_ = t; }
  // Keeps a chunk's texts; returns its block number.
  std::uint32_t AddArena(std::unique_ptr<std::string> arena) {
    arena->shrink_to_fit();
    rows_.arenas_.push_back(std::move(arena));
    return std::uint32_t(rows_.arenas_.size() - 1);
  }

  void Finish() {}

 private:
  static bool IsIgnored(LineKind k) { return k == LineKind::IgnoredNew || k == LineKind::IgnoredOld; }

  // True for the one-sided records laid out with the run they stand in:
  // inserted, deleted and don't-process lines.
  static bool Waits(const Record& r) {
    if (r.side[0].kind != LineKind::None && r.side[1].kind != LineKind::None) return false;
    const LineKind k = r.side[0].kind != LineKind::None ? r.side[0].kind : r.side[1].kind;
    return k == LineKind::Insert || k == LineKind::Delete || IsIgnored(k);
  }

  qint64 Count() const { return qint64(rows_.rows_.size()); }
  Rows::Packed& At(qint64 row) { return rows_.rows_[std::size_t(row)]; }

  // Copies cell c into side s of packed row p.
  static void PutSide(Rows::Packed& p, int s, const SideRec& c) {
    p.line[s] = c.line;
    p.block[s] = c.block;
    p.offset[s] = c.offset;
    p.length[s] = c.length;
    p.kind[s] = c.kind;
    p.flags[s] = c.flags;
  }

  // Puts cell c on side s of an existing row whose side s is a
  // filler, keeping the row of every kLineStride-th line.
  void Place(qint64 row, int s, const SideRec& c) {
    Rows::Packed& p = At(row);
    PutSide(p, s, c);
    if ((c.line - 1) % kLineStride == 0) rows_.lineRows_[s].push_back(row);
  }

  void Emit(const SideRec& o, const SideRec& w) {
    const qint64 row = qint64(rows_.rows_.size());
    Rows::Packed p{};
    const SideRec* sides[2] = {&o, &w};
    bool change = false, ignoredOnly = true;
    for (int s = 0; s < 2; ++s) {
      const SideRec& c = *sides[s];
      PutSide(p, s, c);
      change = change || IsChangeKind(c.kind);
      if (c.kind == LineKind::None) continue;
      ignoredOnly = ignoredOnly && IsIgnored(c.kind);
      if ((c.line - 1) % kLineStride == 0) rows_.lineRows_[s].push_back(row);
      if (c.partner > 0) rows_.partners_[s].emplace_back(row, c.partner);
    }
    // A change is a run of change rows that no matched row interrupts;
    // don't-process lines within it do not end it.
    if (change) {
      if (!inChange_) {
        rows_.changeStarts_.push_back(row);
        rows_.changeLasts_.push_back(row);
      }
      rows_.changeLasts_.back() = row;
      inChange_ = true;
    } else if (!ignoredOnly) {
      inChange_ = false;
    }
    rows_.rows_.push_back(p);
  }

  Rows& rows_;
  qint64 next_[2] = {0, 0};  // per side: the first row of the run a line of that file may go into
  bool prevCut_[2] = {false, false};
  bool inChange_ = false;
};

Cell Rows::At(qint64 r, Side s) const {
  const Packed& p = rows_[std::size_t(r)];
  const int i = int(s);
  Cell c;
  c.kind = p.kind[i];
  c.line = p.line[i];
  c.flags = p.flags[i];
  if (c.kind != LineKind::None)
    c.bytes = QByteArrayView(arenas_[p.block[i]]->data() + p.offset[i], p.length[i]);
  return c;
}

bool Rows::IsChange(qint64 r) const {
  const Packed& p = rows_[std::size_t(r)];
  return IsChangeKind(p.kind[0]) || IsChangeKind(p.kind[1]);
}

qint64 Rows::RowOfLine(Side s, qint64 n) const {
  const int i = int(s);
  if (n < 1 || n > lineCount_[i]) return -1;
  qint64 r = lineRows_[i][std::size_t((n - 1) / kLineStride)];
  while (rows_[std::size_t(r)].line[i] != n) ++r;
  return r;
}

qint64 Rows::PartnerRow(qint64 r, Side s) const {
  const auto& list = partners_[int(s)];
  const auto it = std::lower_bound(list.begin(), list.end(), std::make_pair(r, qint64(0)));
  if (it == list.end() || it->first != r) return -1;
  return RowOfLine(s == Side::New ? Side::Old : Side::New, it->second);
}

std::size_t Rows::MemoryBytes() const {
  std::size_t n = rows_.size() * sizeof(Packed) + (changeStarts_.capacity() + changeLasts_.capacity()) * sizeof(qint64);
  for (const auto& a : arenas_) n += a->capacity();
  for (int s = 0; s < 2; ++s)
    n += partners_[s].capacity() * sizeof(partners_[s][0]) + lineRows_[s].capacity() * sizeof(qint64);
  return n;
}

namespace {

// The next chunk of whole lines (the last one may lack its line
// end); false at the end of the device.
bool NextChunk(QIODevice& dev, QByteArray& carry, QByteArray& chunk) {
  while (true) {
    const qsizetype cut = carry.lastIndexOf('\n');
    if (cut >= 0 && (carry.size() >= kChunkBytes || dev.atEnd())) {
      chunk = carry.left(cut + 1);
      carry.remove(0, cut + 1);
      return true;
    }
    const QByteArray more = dev.read(kChunkBytes);
    if (more.isEmpty()) {
      if (carry.isEmpty()) return false;
      chunk.swap(carry);
      carry.clear();
      return true;
    }
    carry += more;
  }
}

std::unique_ptr<Rows> LoadFrom(QIODevice& dev, QString* error) {
  auto rows = std::make_unique<Rows>();
  RowBuilder builder(*rows);
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  QByteArray carry;
  qint64 lineBase = 0;
  bool headerSeen = false, totalsSeen = false, anyRecord = false;
  auto fail = [error](qint64 line, const QString& what) {
    if (error != nullptr) *error = QStringLiteral("pairs line %1: %2").arg(line + 1).arg(what);
    return nullptr;
  };
  // Chunks are parsed on threads of their own while earlier ones are laid
  // out here, in file order.
  const std::size_t kInFlight = threads + kReadAhead;
  std::deque<std::future<ChunkOut>> inFlight;
  auto launch = [&dev, &carry, &inFlight] {
    QByteArray chunk;
    if (!NextChunk(dev, carry, chunk)) return false;
    inFlight.push_back(std::async(std::launch::async, [c = std::move(chunk)] {
      ChunkOut out;
      ParseChunk(c, out);
      return out;
    }));
    return true;
  };
  bool more = true;
  while (more && inFlight.size() < kInFlight) more = launch();
  while (!inFlight.empty()) {
    ChunkOut out = inFlight.front().get();
    inFlight.pop_front();
    if (more) more = launch();
    // A record that does not parse is reported before what its absence implies.
    if (!out.error.isEmpty() && out.errorLine <= out.firstRecordLine)
      return fail(lineBase + out.errorLine, out.error);
    if (out.firstRecordLine >= 0) {
      if (totalsSeen) return fail(lineBase + out.firstRecordLine, QStringLiteral("a record after the totals"));
      if (!anyRecord && out.headerLine != out.firstRecordLine)
        return fail(lineBase + out.firstRecordLine, QStringLiteral("the first record is not the header"));
      anyRecord = true;
    }
    if (!out.error.isEmpty()) return fail(lineBase + out.errorLine, out.error);
    if (out.header) {
      if (headerSeen) return fail(lineBase + out.headerLine, QStringLiteral("a second header record"));
      headerSeen = true;
      builder.SetHeader(*out.header);
    }
    if (out.totals) {
      if (out.totalsLine != out.lastRecordLine)
        return fail(lineBase + out.totalsLine, QStringLiteral("a record after the totals"));
      totalsSeen = true;
      builder.SetTotals(*out.totals);
    }
    const std::uint32_t block = builder.AddArena(std::move(out.arena));
    QString why;
    for (Record& r : out.records) {
      r.side[0].block = r.side[1].block = block;
      if (!builder.Push(r, why)) return fail(lineBase + r.at, why);
    }
    lineBase += out.lines;
  }
  if (!headerSeen) return fail(0, QStringLiteral("no header record"));
  if (!totalsSeen) return fail(lineBase, QStringLiteral("no totals record (the file ends early)"));
  builder.Finish();
  // The parsing threads' allocator arenas keep the chunks' freed memory;
  // hand it back so that the view holds little more than its rows.
  malloc_trim(0);
  return rows;
}

}  // namespace

std::unique_ptr<Rows> LoadRows(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error != nullptr) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return nullptr;
  }
  return LoadFrom(file, error);
}

std::unique_ptr<Rows> LoadRowsFromBytes(const QByteArray& data, QString* error) {
  QByteArray copy = data;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return LoadFrom(buffer, error);
}

}  // namespace kvsbs

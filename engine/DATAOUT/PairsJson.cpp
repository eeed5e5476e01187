// The "kvex-pairs" JSON Lines writer: composes each record in a buffer of
// its own and writes it to a temporary file that becomes the named file once
// the run has ended well.
#include "PairsJson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>

namespace kvex {

namespace {

constexpr std::size_t OUTBUFSIZE = 1 << 20;    // bytes collected per write call
constexpr mode_t DEFAULTUMASK = 022;           // when the process's mask cannot be read
// mkostemp replaces the trailing six X characters in place. Since the suffix is added to the full
// target name, the temporary file lands in the same directory, which keeps the final rename within
// one file system.
constexpr const char* TEMPSUFFIX = ".tmpXXXXXX";

// The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars always fits in
// the 24 bytes and its error code needs no check.
void AppendNum(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The key is copied unescaped, so it must be plain text without quotes, backslashes or control
// characters. The comma before it is the caller's job.
void AppendKey(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

// A JSON string of arbitrary bytes; true when it had to be written raw.
bool AppendString(std::string& out, const std::string& s) {
  bool raw = false;
  out += '"';
  AppendJsonText(out, s.data(), s.size(), raw);
  out += '"';
  return raw;
}

// Writes the time in UTC, quoted: mtime 0 becomes "1970-01-01T00:00:00Z". A missing time, one
// gmtime_r cannot convert, or one too long for buf becomes null, so the record stays valid JSON.
void AppendTime(std::string& out, const RowFile& f) {
  if (!f.hasMtime) {
    out += "null";
    return;
  }
  const std::time_t t = static_cast<std::time_t>(f.mtime);
  std::tm tm{};
  char buf[32];
  if (gmtime_r(&t, &tm) == nullptr || std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm) == 0) {
    out += "null";
    return;
  }
  out += '"';
  out += buf;
  out += '"';
}

// A negative size means unknown and is written as null. The name_raw key appears only when the
// name is not valid UTF-8, so a reader must take its absence as false.
void AppendFile(std::string& out, const RowFile& f) {
  out += '{';
  AppendKey(out, "name");
  const bool raw = AppendString(out, f.name);
  out += ',';
  AppendKey(out, "size");
  if (f.size < 0)
    out += "null";
  else
    AppendNum(out, f.size);
  out += ',';
  AppendKey(out, "mtime");
  AppendTime(out, f);
  if (raw) out += ",\"name_raw\":true";
  out += '}';
}

// The permission bits a new file gets: all read and write bits the process's
// file-creation mask lets through. The mask is read, not set, so that other
// threads never see it changed.
mode_t NewFileMode() {
  mode_t mask = DEFAULTUMASK;
  std::ifstream st("/proc/self/status");
  std::string line;
  while (std::getline(st, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool ValidUtf8(const char* text, std::size_t len) {
  std::size_t i = 0;
  // Plain ASCII needs no decoding.
  while (i < len && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text);
  while (i < len) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(len - i), &cp);
    // utf8proc_iterate returns the bytes consumed, or a negative code for a malformed or truncated
    // sequence. Stopping at zero as well guarantees that the loop advances.
    if (n <= 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

char* EscapeJsonText(char* d, const char* text, std::size_t len, bool raw) {
  static constexpr char HEX[] = "0123456789abcdef";
  // What each byte needs: 0 nothing, 1 an escape, 2 an escape in a raw text.
  static constexpr auto NEED = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = 1;
    t['"'] = t['\\'] = 1;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = 2;
    return t;
  }();
  for (std::size_t i = 0; i < len; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const unsigned char need = NEED[c];
    if (need == 0 || (need == 2 && !raw)) {
      *d++ = static_cast<char>(c);
      continue;
    }
    *d++ = '\\';
    switch (c) {
      case '"': *d++ = '"'; continue;
      case '\\': *d++ = '\\'; continue;
      case '\b': *d++ = 'b'; continue;
      case '\f': *d++ = 'f'; continue;
      case '\n': *d++ = 'n'; continue;
      case '\r': *d++ = 'r'; continue;
      case '\t': *d++ = 't'; continue;
      default: break;
    }
    *d++ = 'u';
    *d++ = '0';
    *d++ = '0';
    *d++ = HEX[c >> 4];
    *d++ = HEX[c & 0xF];
  }
  return d;
}

// Grows the string to the worst case, lets EscapeJsonText write straight into it, then cuts it
// back to the real end. Ten bytes of text reserve 60. The raw flag is overwritten, not merged with
// its earlier value.
void AppendJsonText(std::string& out, const char* text, std::size_t len, bool& raw) {
  raw = !ValidUtf8(text, len);
  const std::size_t at = out.size();
  out.resize(at + JSONESCAPEWIDEST * len);
  char* end = EscapeJsonText(out.data() + at, text, len, raw);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

PairsJsonWriter::PairsJsonWriter(std::string name,
                                 std::function<bool(const std::string&)> namesInput)
    : name_(std::move(name)), namesInput_(std::move(namesInput)) {}

PairsJsonWriter::PairsJsonWriter(std::FILE* stream) : stream_(stream) {}

// After a successful end() nothing is open and temp_ is empty, so this does nothing. On any other
// path it closes the output and removes the temporary file.
PairsJsonWriter::~PairsJsonWriter() { abandon(); }

// Keeps only the first error, since later ones usually follow from it. failed_ stays set for good
// and turns Put() and row() into no-ops. The constant false lets callers return the result
// directly.
bool PairsJsonWriter::Fail(const std::string& what, int err) {
  if (error_.empty()) error_ = name_ + ": " + what + (err != 0 ? std::string(": ") + std::strerror(err) : "");
  failed_ = true;
  return false;
}

bool PairsJsonWriter::begin(const RowRunInfo& info) {
  struct stat st {};
  int fd = -1;
  if (stream_ != nullptr) {
    if (name_.empty()) name_ = "standard output";
    out_ = stream_;
  } else if (::stat(name_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return Fail("is a directory", 0);
    // No O_CREAT or O_TRUNC: the target already exists and is not a regular file. temp_ stays
    // empty, which later tells end() that there is nothing to rename.
    fd = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot be opened", errno);
  } else {
    std::string temp = name_ + TEMPSUFFIX;
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fail("cannot be created", errno);
    // Recorded only once mkostemp has succeeded, so abandon() never unlinks a name this writer did
    // not create. The file starts with mode 0600, hence the fchmod that follows.
    temp_ = temp;
    ::fchmod(fd, NewFileMode());
  }
  if (out_ == nullptr) {
    out_ = ::fdopen(fd, "w");
    if (out_ == nullptr) {
      // close() and the cleanup in abandon() may change errno, so it is saved before them.
      const int err = errno;
      ::close(fd);
      abandon();
      return Fail("cannot be opened", err);
    }
    // setvbuf must come before any other operation on the stream. A stream given by the caller
    // keeps its own buffering, as this branch is skipped for it.
    std::setvbuf(out_, nullptr, _IOFBF, OUTBUFSIZE);
  }

  std::string& o = line_;
  o.clear();
  o += "{\"type\":\"header\",\"format\":\"kvex-pairs\",\"version\":";
  AppendNum(o, PAIRSVERSION);
  o += ",\"new\":";
  AppendFile(o, info.newFile);
  o += ",\"old\":";
  AppendFile(o, info.oldFile);
  o += ",\"options\":{\"listing\":";
  AppendString(o, info.listing);
  o += ",\"keywords\":[";
  for (std::size_t i = 0; i < info.keywords.size(); ++i) {
    if (i > 0) o += ',';
    AppendString(o, info.keywords[i]);
  }
  o += "],\"xtab\":";
  if (info.xtab < 0)
    o += "null";
  else
    AppendNum(o, info.xtab);
  o += "}}\n";
  Put(o);
  // The header may still sit in the stdio buffer here, so true does not prove it reached the disk.
  // Such an error shows up in a later write or when end() flushes.
  return !failed_;
}

void PairsJsonWriter::Put(const std::string& line) {
  if (out_ == nullptr || failed_) return;
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) {
    writeErr_ = errno;
    Fail("write error", writeErr_);
  }
}

namespace {

// Composes one row record at d, which has room for it (RowRecordRoom).
class RowRecord {
 public:
  // No method checks bounds: the caller must size the buffer for the whole record first, as row()
  // does.
  explicit RowRecord(char* d) : d_(d) {}

  // N counts the literal's terminating zero, which must not enter the record, hence N - 1.
  template <std::size_t N>
  void Lit(const char (&s)[N]) {
    std::memcpy(d_, s, N - 1);
    d_ += N - 1;
  }
  void Str(const char* s) {
    const std::size_t n = std::strlen(s);
    std::memcpy(d_, s, n);
    d_ += n;
  }
  void Num(std::int64_t v) { d_ = std::to_chars(d_, d_ + 24, v).ptr; }
  void NumOrNull(std::int64_t v, bool present) {
    if (present)
      Num(v);
    else
      Lit("null");
  }
  // A side's text in quotes, or null; true when it is written raw.
  bool Text(const RowSide& s) {
    if (!s.present()) {
      Lit("null");
      return false;
    }
    // Validity is judged for each side on its own, so one side of a row can be raw while the other
    // stays plain UTF-8.
    const bool raw = !ValidUtf8(s.text, s.len);
    *d_++ = '"';
    d_ = EscapeJsonText(d_, s.text, s.len, raw);
    *d_++ = '"';
    return raw;
  }
  void Eol(const RowSide& s) {
    if (!s.present()) {
      Lit("null");
      return;
    }
    *d_++ = '"';
    Str(RowEolName(s.eol));
    *d_++ = '"';
  }
  void Cut(const RowSide& s) {
    if (!s.present())
      Lit("null");
    else if (s.cut)
      Lit("true");
    else
      Lit("false");
  }
  char* End() const { return d_; }

 private:
  char* d_;
};

// Room for a row record whose texts are at most that long: the keys and
// values around them, and each text byte escaped at its widest.
constexpr std::size_t ROWRECORDFIXED = 512;

}  // namespace

void PairsJsonWriter::row(const Row& r) {
  if (out_ == nullptr || failed_) return;
  // Sized for the worst case: texts of 80 and 100 bytes need 512 + 6 * 180 = 1592 bytes. rec_ only
  // grows, so after the longest row so far no further allocation is needed.
  const std::size_t room = ROWRECORDFIXED + JSONESCAPEWIDEST * (r.nw.len + r.old.len);
  if (rec_.size() < room) rec_.resize(room);
  RowRecord o(rec_.data());
  o.Lit("{\"type\":\"row\",\"kind\":\"");
  o.Str(RowKindName(r.kind));
  o.Lit("\",\"new\":");
  o.NumOrNull(r.nw.line, r.nw.present());
  o.Lit(",\"old\":");
  o.NumOrNull(r.old.line, r.old.present());
  o.Lit(",\"new_text\":");
  const bool newRaw = o.Text(r.nw);
  o.Lit(",\"old_text\":");
  const bool oldRaw = o.Text(r.old);
  o.Lit(",\"block\":");
  // Block numbers start at 1; zero or less means the row belongs to none and gives null.
  o.NumOrNull(r.block, r.block > 0);
  o.Lit(",\"new_eol\":");
  o.Eol(r.nw);
  o.Lit(",\"old_eol\":");
  o.Eol(r.old);
  o.Lit(",\"new_cut\":");
  o.Cut(r.nw);
  o.Lit(",\"old_cut\":");
  o.Cut(r.old);
  if (newRaw) o.Lit(",\"new_raw\":true");
  if (oldRaw) o.Lit(",\"old_raw\":true");
  // Set when either side is raw, so a reader can test one key before looking at the two separate
  // ones.
  if (newRaw || oldRaw) o.Lit(",\"raw\":true");
  if (r.kind == RowKind::MovedInsert || r.kind == RowKind::MovedDelete) {
    o.Lit(",\"partner\":");
    o.Num(r.partner);
  }
  o.Lit("}\n");
  const auto n = static_cast<std::size_t>(o.End() - rec_.data());
  if (std::fwrite(rec_.data(), 1, n, out_) != n) {
    writeErr_ = errno;
    Fail("write error", writeErr_);
  }
}

bool PairsJsonWriter::CloseFile() {
  if (out_ == nullptr) return true;
  if (out_ == stream_) {
    out_ = nullptr;
    // ferror also catches a write that failed earlier on the caller's stream, even when this last
    // flush succeeds.
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return Fail("write error", errno);
    return true;
  }
  const bool flushed = std::fflush(out_) == 0;
  // Saved before fclose, which may overwrite errno. The file is closed even when the flush failed,
  // and out_ is cleared so that abandon() cannot close it twice.
  const int flushErr = errno;
  const bool closed = std::fclose(out_) == 0;
  const int closeErr = errno;
  out_ = nullptr;
  if (!flushed) return Fail("write error", flushErr);
  if (!closed) return Fail("write error", closeErr);
  return true;
}

bool PairsJsonWriter::end(const RowTotals& t) {
  // Reached without begin(), or after abandon(). If begin() itself failed, this test is passed
  // over and the first error is kept, while the check after CloseFile() returns false.
  if (out_ == nullptr && !failed_) return Fail("was not started", 0);
  std::string& o = line_;
  o.clear();
  o += "{\"type\":\"totals\"";
  const std::pair<const char*, std::int64_t> nums[] = {
      {"new_lines", t.newLines},     {"old_lines", t.oldLines},
      {"matched", t.matched},        {"reformatted", t.reformatted},
      {"inserted", t.inserted},      {"deleted", t.deleted},
      {"moved", t.moved},            {"dp_new", t.dpNew},
      {"dp_new_partial", t.dpNewPartial}, {"dp_old", t.dpOld},
      {"dp_old_partial", t.dpOldPartial}, {"pair_changes", t.pairChanges}};
  for (const auto& [key, v] : nums) {
    o += ',';
    AppendKey(o, key);
    AppendNum(o, v);
  }
  o += ',';
  AppendKey(o, "end_message");
  AppendString(o, t.endMessage);
  o += ',';
  AppendKey(o, "return_code");
  AppendNum(o, t.returnCode);
  o += "}\n";
  Put(o);
  // CloseFile() stands first so that it runs even after an earlier write error. Closing before the
  // rename lets a late error, such as a full disk, show while the named file is still untouched.
  if (!CloseFile() || failed_) {
    abandon();
    return false;
  }
  if (!temp_.empty()) {
    // The name may have come to designate an input since the run began.
    if (namesInput_ && namesInput_(name_)) {
      abandon();
      return Fail("is one of the input files", 0);
    }
    // rename replaces an existing file in one step, so a reader opening the name finds either the
    // old content or the complete new one.
    if (::rename(temp_.c_str(), name_.c_str()) != 0) {
      const int err = errno;
      abandon();
      return Fail("cannot be put in place", err);
    }
    temp_.clear();
  }
  return true;
}

// Can be called repeatedly and in any state, because each resource is cleared once released.
// error_ and failed_ are left alone, so errorText() still gives the cause afterwards.
void PairsJsonWriter::abandon() {
  if (out_ != nullptr) {
    if (out_ == stream_)
      std::fflush(out_);
    else
      std::fclose(out_);
    out_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace kvex

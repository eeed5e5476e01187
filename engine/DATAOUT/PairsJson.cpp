// The "kvex-pairs" JSON Lines writer: composes each record in a buffer of
// its own and writes it to a temporary file that becomes the named file once
// the run has ended well.
#include "PairsJson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>

namespace kvex {

namespace {

constexpr std::size_t OUTBUFSIZE = 1 << 20;    // bytes collected per write call
constexpr mode_t DEFAULTUMASK = 022;           // when the process's mask cannot be read
constexpr const char* TEMPSUFFIX = ".tmpXXXXXX";

void AppendNum(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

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

// Appends the four keys of one side of a row; returns whether its text is raw.
bool AppendSide(std::string& out, const char* prefix, const RowSide& s, bool textPart) {
  bool raw = false;
  if (textPart) {
    out += '"';
    out += prefix;
    out += "_text\":";
    if (!s.present()) {
      out += "null";
    } else {
      out += '"';
      AppendJsonText(out, s.text, s.len, raw);
      out += '"';
    }
  } else {
    out += '"';
    out += prefix;
    out += "_eol\":";
    if (!s.present()) {
      out += "null";
    } else {
      out += '"';
      out += RowEolName(s.eol);
      out += '"';
    }
  }
  return raw;
}

void AppendLine(std::string& out, const char* key, const RowSide& s) {
  AppendKey(out, key);
  if (s.present())
    AppendNum(out, s.line);
  else
    out += "null";
}

void AppendCut(std::string& out, const char* key, const RowSide& s) {
  AppendKey(out, key);
  out += !s.present() ? "null" : s.cut ? "true" : "false";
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
    if (n <= 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

void AppendJsonText(std::string& out, const char* text, std::size_t len, bool& raw) {
  static constexpr char HEX[] = "0123456789abcdef";
  raw = !ValidUtf8(text, len);
  for (std::size_t i = 0; i < len; ++i) {
    // Bytes that stand for themselves go in one piece.
    std::size_t j = i;
    while (j < len) {
      const auto b = static_cast<unsigned char>(text[j]);
      if (b < 0x20 || b == '"' || b == '\\' || (raw && b >= 0x80)) break;
      ++j;
    }
    if (j > i) {
      out.append(text + i, j - i);
      i = j;
      if (i == len) break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || (raw && c >= 0x80)) {
      out += "\\u00";
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
}

PairsJsonWriter::PairsJsonWriter(std::string name,
                                 std::function<bool(const std::string&)> namesInput)
    : name_(std::move(name)), namesInput_(std::move(namesInput)) {}

PairsJsonWriter::PairsJsonWriter(std::FILE* stream) : stream_(stream) {}

PairsJsonWriter::~PairsJsonWriter() { abandon(); }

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
    fd = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot be opened", errno);
  } else {
    std::string temp = name_ + TEMPSUFFIX;
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fail("cannot be created", errno);
    temp_ = temp;
    ::fchmod(fd, NewFileMode());
  }
  if (out_ == nullptr) {
    out_ = ::fdopen(fd, "w");
    if (out_ == nullptr) {
      const int err = errno;
      ::close(fd);
      abandon();
      return Fail("cannot be opened", err);
    }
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
  return !failed_;
}

void PairsJsonWriter::Put(const std::string& line) {
  if (out_ == nullptr || failed_) return;
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) {
    writeErr_ = errno;
    Fail("write error", writeErr_);
  }
}

void PairsJsonWriter::row(const Row& r) {
  if (out_ == nullptr || failed_) return;
  std::string& o = line_;
  o.clear();
  o += "{\"type\":\"row\",\"kind\":\"";
  o += RowKindName(r.kind);
  o += "\",";
  AppendLine(o, "new", r.nw);
  o += ',';
  AppendLine(o, "old", r.old);
  o += ',';
  const bool newRaw = AppendSide(o, "new", r.nw, true);
  o += ',';
  const bool oldRaw = AppendSide(o, "old", r.old, true);
  o += ',';
  AppendKey(o, "block");
  if (r.block > 0)
    AppendNum(o, r.block);
  else
    o += "null";
  o += ',';
  AppendSide(o, "new", r.nw, false);
  o += ',';
  AppendSide(o, "old", r.old, false);
  o += ',';
  AppendCut(o, "new_cut", r.nw);
  o += ',';
  AppendCut(o, "old_cut", r.old);
  if (newRaw) o += ",\"new_raw\":true";
  if (oldRaw) o += ",\"old_raw\":true";
  if (newRaw || oldRaw) o += ",\"raw\":true";
  if (r.kind == RowKind::MovedInsert || r.kind == RowKind::MovedDelete) {
    o += ',';
    AppendKey(o, "partner");
    AppendNum(o, r.partner);
  }
  o += "}\n";
  Put(o);
}

bool PairsJsonWriter::CloseFile() {
  if (out_ == nullptr) return true;
  if (out_ == stream_) {
    out_ = nullptr;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return Fail("write error", errno);
    return true;
  }
  const bool flushed = std::fflush(out_) == 0;
  const int flushErr = errno;
  const bool closed = std::fclose(out_) == 0;
  const int closeErr = errno;
  out_ = nullptr;
  if (!flushed) return Fail("write error", flushErr);
  if (!closed) return Fail("write error", closeErr);
  return true;
}

bool PairsJsonWriter::end(const RowTotals& t) {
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
    if (::rename(temp_.c_str(), name_.c_str()) != 0) {
      const int err = errno;
      abandon();
      return Fail("cannot be put in place", err);
    }
    temp_.clear();
  }
  return true;
}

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

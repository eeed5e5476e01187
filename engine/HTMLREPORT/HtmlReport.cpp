/*
 * Writes a comparison as one HTML page whose summary stands above the rows, although the totals
 * arrive last. To allow that, begin opens a temporary file, row sends finished table rows into it,
 * and end writes the head and summary to the output stream, then copies the temporary file after
 * them. With a context limit, row decides whether an unchanged row is written, held or counted for
 * a fold line, and Put turns a row into markup. File texts and names are escaped on the way. A
 * successful begin must come first, since the later calls use the temporary file unchecked.
 */
#include "HtmlReport.h"

#include <dtl/dtl.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "PairsJson.h"
#include "Platform.h"

namespace kvex::html {

namespace {

constexpr std::size_t COPYBLOCK = 64 * 1024;
constexpr unsigned char DEL = 0x7f;

// Put writes the result of RowKindName as the class of a row, so a tr rule here takes effect only
// while its class name equals that text.
constexpr const char* STYLE =
    "body{font-family:sans-serif;margin:1em;color:#222}"
    "h1{font-size:1.2em}"
    "table.sum{border-collapse:collapse;margin:.5em 0 1em}"
    "table.sum td,table.sum th{border:1px solid #bbb;padding:2px 8px;text-align:left}"
    "table.sum td.n{text-align:right}"
    "table.sbs{border-collapse:collapse;width:100%;table-layout:fixed;font-family:monospace;"
    "font-size:13px}"
    "table.sbs col.ln{width:4.5em}"
    "table.sbs td{vertical-align:top;padding:0 4px;white-space:pre-wrap;word-break:break-all;"
    "tab-size:8}"
    "table.sbs td.ln{color:#888;text-align:right;border-right:1px solid #ddd}"
    "tr.insert td.nt,tr.moved-insert td.nt{background:#e6ffec}"
    "tr.delete td.ot,tr.moved-delete td.ot{background:#ffebe9}"
    "tr.reformat td.ot{background:#fff5e6}tr.reformat td.nt{background:#fff5e6}"
    "span.chg{background:#ffb86b}"
    "tr.ignored-new,tr.ignored-old{color:#aaa}"
    "tr.fold td{background:#f0f4ff;color:#557;text-align:center;font-style:italic}"
    "tr.moved-insert td.nt a,tr.moved-delete td.ot a{color:#6f42c1}"
    "tr:target td,td:target{outline:2px solid #6f42c1}";

// n and p jump to the next and the previous change block.
constexpr const char* SCRIPT =
    "(function(){var b=document.querySelectorAll('tr[data-first]'),i=-1;"
    "document.addEventListener('keydown',function(e){if(!b.length)return;"
    "if(e.key==='n')i=Math.min(i+1,b.length-1);else if(e.key==='p')i=Math.max(i-1,0);else return;"
    "b[i].scrollIntoView({block:'center'});});})();";

std::string Esc(const std::string& s) {
  std::string out;
  AppendEscaped(out, s.data(), s.size());
  return out;
}

// Local time with its offset from UTC, or an empty string when the file has no time. The format
// needs about 25 characters, well within the buffer.
std::string Time(const RowFile& f) {
  if (!f.hasMtime) return "";
  struct tm lt {};
  const time_t t = static_cast<time_t>(f.mtime);
  localtime_r(&t, &lt);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &lt);
  return buf;
}

// The character at b[i] as HTML.
void AppendChar(std::string& out, unsigned char c) {
  // Double quotes are escaped but single quotes are not, so the result fits element text and
  // double-quoted attributes only.
  switch (c) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '&': out += "&amp;"; return;
    case '"': out += "&quot;"; return;
    default: break;
  }
  if (c == '\t' || (c >= 0x20 && c < DEL)) {
    out += static_cast<char>(c);
  } else if (c < 0x20) {
    // The picture's last UTF-8 byte is 0x80 + c: escape, 0x1b, gives e2 90 9b, which is U+241B.
    out += "\xe2\x90";  // U+2400 + c: the control picture
    out += static_cast<char>(0x80 + c);
  } else if (c == DEL) {
    out += "\xe2\x90\xa1";  // U+2421
  } else {
    // A high byte becomes a numeric reference, such as &#233; for 0xe9, so that the page itself
    // stays valid UTF-8.
    out += "&#" + std::to_string(c) + ";";
  }
}

// Copies the text, so the result outlives the row. A null text has to come with length 0, because
// len bytes are read either way.
std::string Text(const RowSide& s) { return std::string(s.text != nullptr ? s.text : "", s.len); }

}  // namespace

void AppendEscaped(std::string& out, const char* text, std::size_t len) {
  // Validity is judged once for the whole text: a single bad byte makes every byte from 0x80 up go
  // out as a reference, also those of well-formed characters.
  const bool utf8 = ValidUtf8(text, len);
  for (std::size_t i = 0; i < len; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (utf8 && c >= 0x80)
      out += static_cast<char>(c);
    else
      AppendChar(out, c);
  }
}

// Compares the texts byte by byte and replays the edit script: common bytes go to both sides,
// deleted ones to the old side, added ones to the new. For "a=b" against "a = b" the old side gets
// no span, and the new side gets one around each blank.
void MarkChanges(const std::string& oldText, const std::string& newText, std::string& oldHtml,
                 std::string& newHtml) {
  dtl::Diff<char, std::string> d(oldText, newText);
  d.compose();
  bool oldOn = false, newOn = false;
  // Writes a tag only when the state flips, so neighbouring changed bytes share one span.
  auto open = [](std::string& h, bool& on, bool want) {
    if (want == on) return;
    h += want ? "<span class=\"chg\">" : "</span>";
    on = want;
  };
  // Characters go one at a time; a multi-byte character split by a change
  // still shows whole since its bytes stay in order.
  for (const auto& e : d.getSes().getSequence()) {
    const auto c = static_cast<unsigned char>(e.first);
    const std::string one(1, static_cast<char>(c));
    if (e.second.type == dtl::SES_COMMON) {
      open(oldHtml, oldOn, false);
      open(newHtml, newOn, false);
      AppendEscaped(oldHtml, one.data(), 1);
      AppendEscaped(newHtml, one.data(), 1);
    } else if (e.second.type == dtl::SES_DELETE) {
      open(oldHtml, oldOn, true);
      AppendEscaped(oldHtml, one.data(), 1);
    } else {
      open(newHtml, newOn, true);
      AppendEscaped(newHtml, one.data(), 1);
    }
  }
  // A text that ends in a change still has its span open here.
  open(oldHtml, oldOn, false);
  open(newHtml, newOn, false);
}

HtmlReport::HtmlReport(HtmlSetup s) : s_(std::move(s)) {}

// Only the temporary file is closed; the output stream is left to whoever supplied it.
HtmlReport::~HtmlReport() {
  if (body_ != nullptr) std::fclose(body_);
}

bool HtmlReport::begin(const RowRunInfo& info) {
  info_ = info;
  // An unlinked file in the temporary folder the environment names.
  const int fd = OpenUnlinkedTempFile();
  // Opened for writing and reading, because end reads the rows back. tmpfile serves when no
  // descriptor could be had.
  body_ = fd >= 0 ? fdopen(fd, "w+b") : std::tmpfile();
  // fdopen takes the descriptor over only when it succeeds.
  if (body_ == nullptr && fd >= 0) close(fd);
  if (body_ == nullptr) {
    error_ = std::string("no temporary file for the report: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// A count of zero writes nothing, so callers need not test for an empty run.
void HtmlReport::Fold(std::int64_t count) {
  if (count <= 0) return;
  std::fprintf(body_, "<tr class=\"fold\"><td colspan=\"4\">%lld unchanged lines</td></tr>\n",
               static_cast<long long>(count));
}

void HtmlReport::row(const Row& r) {
  // Ignored rows count as unchanged: they fold together with matches and do not restart the
  // context after a change.
  const bool change = r.kind != RowKind::Match && r.kind != RowKind::IgnoredNew &&
                      r.kind != RowKind::IgnoredOld;
  if (s_.context < 0) {
    Put(r);
    return;
  }
  const auto ctx = static_cast<std::size_t>(s_.context);
  if (!change) {
    // An unchanged row is written when a change came at most N rows before
    // it, held while it may lead the next change, and folded otherwise.
    if (sinceChange_ < ctx) {
      Put(r);
      ++sinceChange_;
      return;
    }
    // The texts are copied because the row's pointers hold only during this call. Beyond N held
    // rows the oldest can no longer lead the next change and is merely counted. With context 3 and
    // ten unchanged rows between two changes, three are written at once, four are counted and
    // three stay held.
    held_.push_back({r, Text(r.old), Text(r.nw)});
    if (held_.size() > ctx) {
      held_.pop_front();
      ++heldSkipped_;
    }
    return;
  }
  // The counted rows came before the held ones, so the fold line has to be written first to keep
  // file order.
  Fold(heldSkipped_);
  heldSkipped_ = 0;
  for (HeldRow& h : held_) {
    // The copied row still points at the caller's old memory; it must be aimed at the held copies
    // before Put reads it.
    h.row.old.text = h.oldText.data();
    h.row.nw.text = h.newText.data();
    Put(h.row);
  }
  held_.clear();
  Put(r);
  sinceChange_ = 0;
}

void HtmlReport::Put(const Row& r) {
  std::string h = "<tr class=\"";
  h += RowKindName(r.kind);
  h += "\"";
  // Marks the first row of each change block, which is where the script's keys stop. Block 0 is
  // never marked, and since only the last marked number is kept, rows of blocks 0, 1, 1, 2 give
  // marks on the second and fourth.
  if (r.block > 0 && r.block != lastBlock_) {
    h += " data-first=\"" + std::to_string(r.block) + "\"";
    lastBlock_ = r.block;
  }
  h += ">";
  std::string oldHtml, newHtml;
  if (r.kind == RowKind::Reformat) {
    MarkChanges(Text(r.old), Text(r.nw), oldHtml, newHtml);
  } else {
    if (r.old.present()) AppendEscaped(oldHtml, r.old.text, r.old.len);
    if (r.nw.present()) AppendEscaped(newHtml, r.nw.text, r.nw.len);
  }
  if (r.kind == RowKind::MovedDelete)
    oldHtml = "<a href=\"#n" + std::to_string(r.partner) + "\" title=\"moved to new line " +
              std::to_string(r.partner) + "\">" + oldHtml + "</a>";
  if (r.kind == RowKind::MovedInsert)
    newHtml = "<a href=\"#o" + std::to_string(r.partner) + "\" title=\"moved from old line " +
              std::to_string(r.partner) + "\">" + newHtml + "</a>";
  auto lineCell = [](char side, const RowSide& s) {
    if (!s.present()) return std::string("<td class=\"ln\"></td>");
    const std::string n = std::to_string(s.line);
    return "<td class=\"ln\" id=\"" + std::string(1, side) + n + "\">" + n + "</td>";
  };
  h += lineCell('o', r.old) + "<td class=\"ot\">" + oldHtml + "</td>" + lineCell('n', r.nw) +
       "<td class=\"nt\">" + newHtml + "</td></tr>\n";
  // Written by length and not as a format, since file text may hold percent signs.
  std::fwrite(h.data(), 1, h.size(), body_);
}

bool HtmlReport::end(const RowTotals& t) {
  // No change follows the last rows, so the held ones are folded too: ten trailing rows with
  // context 3 give three written and a fold of seven.
  Fold(heldSkipped_ + static_cast<std::int64_t>(held_.size()));
  std::FILE* o = s_.out;
  const std::string title = "kvex: " + s_.oldName + " \xe2\x86\x92 " + s_.newName;
  std::string opts;
  for (const auto& k : info_.keywords) opts += (opts.empty() ? "" : " ") + k;
  // The style sheet holds a percent sign and so must be passed as an argument, not joined to the
  // format. The escaped temporaries live until the call returns, which keeps their c_str pointers
  // good.
  std::fprintf(o,
               "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<title>%s</title>\n<style>%s</style></head>\n<body>\n<h1>%s</h1>\n"
               "<p class=\"meta\">old %s, new %s; options: %s</p>\n",
               Esc(title).c_str(), STYLE, Esc(title).c_str(), Esc(Time(info_.oldFile)).c_str(),
               Esc(Time(info_.newFile)).c_str(), Esc(opts.empty() ? "none" : opts).c_str());
  std::fprintf(o,
               "<table class=\"sum\" id=\"files\"><tr><th></th><th>name</th><th>modified</th>"
               "<th>lines</th></tr>\n"
               "<tr><th>old</th><td>%s</td><td>%s</td><td class=\"n\">%lld</td></tr>\n"
               "<tr><th>new</th><td>%s</td><td>%s</td><td class=\"n\">%lld</td></tr>\n"
               "<tr><th>options</th><td colspan=\"3\">%s</td></tr></table>\n",
               Esc(s_.oldName).c_str(), Esc(Time(info_.oldFile)).c_str(),
               static_cast<long long>(t.oldLines), Esc(s_.newName).c_str(),
               Esc(Time(info_.newFile)).c_str(), static_cast<long long>(t.newLines),
               Esc(opts.empty() ? "none" : opts).c_str());
  const std::pair<const char*, std::int64_t> sums[] = {
      {"line matches", t.matched},
      {"reformatted lines", t.reformatted},
      {"new file line insertions", t.inserted},
      {"old file line deletions", t.deleted},
      {"moved lines", t.moved},
      {"paired changes", t.pairChanges},
      {"new file lines processed", t.newLines},
      {"old file lines processed", t.oldLines},
      {"new don't-process lines", t.dpNew},
      {"old don't-process lines", t.dpOld},
  };
  std::fputs("<table class=\"sum\" id=\"summary\"><tr><th>summary</th><th>lines</th></tr>\n", o);
  for (const auto& [name, v] : sums)
    std::fprintf(o, "<tr><td>%s</td><td class=\"n\">%lld</td></tr>\n", Esc(name).c_str(),
                 static_cast<long long>(v));
  std::fprintf(o, "<tr><td colspan=\"2\">%s</td></tr></table>\n", Esc(t.endMessage).c_str());
  std::fputs("<table class=\"sbs\" id=\"rows\"><colgroup><col class=\"ln\"><col><col class=\"ln\">"
             "<col></colgroup>\n<thead><tr><th>old</th><th>",
             o);
  std::fputs(Esc(s_.oldName).c_str(), o);
  std::fputs("</th><th>new</th><th>", o);
  std::fputs(Esc(s_.newName).c_str(), o);
  std::fputs("</th></tr></thead>\n<tbody>\n", o);
  // A stream that was written must be repositioned before it is read; this also flushes the rows
  // still buffered.
  std::rewind(body_);
  // Copying in blocks keeps memory use independent of the number of rows.
  std::vector<char> buf(COPYBLOCK);
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), body_)) > 0) std::fwrite(buf.data(), 1, n, o);
  std::fprintf(o, "</tbody></table>\n<script>%s</script>\n</body></html>\n", SCRIPT);
  // The writes above go unchecked because a stream's error mark stays set. The flush comes first,
  // so that a failure on the last buffered bytes, such as a full disk, is reported too.
  if (std::fflush(o) != 0 || std::ferror(o) || std::ferror(body_)) {
    error_ = std::string("write error: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace kvex::html

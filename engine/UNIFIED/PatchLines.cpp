#include "PatchLines.h"

#include <dtl/dtl.hpp>

namespace kvex::unified {

namespace {
// Lines after an end-of-file character up to which the two tails are matched
// line by line; longer tails are replaced whole.
constexpr std::size_t TAILPAIRMAX = 20000;
}  // namespace

const char* EolBytes(RowEol e) {
  switch (e) {
    case RowEol::Lf: return "\n";
    case RowEol::CrLf: return "\r\n";
    case RowEol::Cr: return "\r";
    case RowEol::None: return "";
  }
  return "";
}

bool PatchLines::Put(Group& g, const char* text, std::size_t len, const char* eol, Unit u,
                     bool ignorable) {
  g.bytes.append(text, len);
  g.bytes.append(eol);
  g.units.push_back(u);
  g.ignorable = g.ignorable && ignorable;
  return !g.bytes.empty() && g.bytes.back() == '\n';
}

bool PatchLines::Kept() const {
  if (old_.units.size() != new_.units.size()) return false;
  bool same = true;
  for (std::size_t i = 0; i < old_.units.size(); ++i) {
    if (old_.units[i].row != new_.units[i].row) return false;
    same = same && old_.units[i].same;
  }
  return (hide_.any && same) || old_.bytes == new_.bytes;
}

void PatchLines::Close(bool oldDone, bool newDone) {
  if (oldDone && newDone && Kept()) {
    emit_({' ', std::move(old_.bytes), false});
    old_ = Group{};
    new_ = Group{};
    return;
  }
  if (oldDone) {
    emit_({'-', std::move(old_.bytes), old_.ignorable});
    old_ = Group{};
  }
  if (newDone) {
    emit_({'+', std::move(new_.bytes), new_.ignorable});
    new_ = Group{};
  }
}

void PatchLines::Add(const Row& r) {
  if (r.kind == RowKind::IgnoredNew || r.kind == RowKind::IgnoredOld) {
    const RowSide& side = r.kind == RowKind::IgnoredNew ? r.nw : r.old;
    HeldLine h{side, std::string(side.text != nullptr ? side.text : "", side.len)};
    if (!side.cut) h.bytes += EolBytes(side.eol);
    (r.kind == RowKind::IgnoredNew ? heldNew_ : heldOld_).push_back(std::move(h));
    return;
  }
  FlushIgnored();
  Take(r);
}

// The held don't-process lines of both sides, those equal in bytes paired by
// a shortest edit script, each side in its order.
void PatchLines::FlushIgnored() {
  if (heldOld_.empty() && heldNew_.empty()) return;
  std::vector<std::string> a, b;
  for (const auto& h : heldOld_) a.push_back(h.bytes);
  for (const auto& h : heldNew_) b.push_back(h.bytes);
  // The script is walked with a cursor on each side: its steps come in
  // order, while the indexes it records are not reliable on long inputs.
  dtl::Diff<std::string, std::vector<std::string>> d(a, b);
  d.compose();
  std::size_t i = 0, j = 0;
  for (const auto& e : d.getSes().getSequence()) {
    Row r;
    if (e.second.type != dtl::SES_ADD) {
      r.old = heldOld_[i].side;
      r.old.text = heldOld_[i++].bytes.data();
    }
    if (e.second.type != dtl::SES_DELETE) {
      r.nw = heldNew_[j].side;
      r.nw.text = heldNew_[j++].bytes.data();
    }
    r.kind = e.second.type == dtl::SES_COMMON   ? RowKind::Match
             : e.second.type == dtl::SES_DELETE ? RowKind::IgnoredOld
                                                : RowKind::IgnoredNew;
    Take(r);
  }
  heldOld_.clear();
  heldNew_.clear();
}

void PatchLines::Take(const Row& r) {
  ++rows_;
  const bool ignorable = r.kind == RowKind::IgnoredNew || r.kind == RowKind::IgnoredOld;
  Unit u{rows_, r.kind == RowKind::Match || (r.kind == RowKind::Reformat && hide_.reformats)};
  bool oldDone = false, newDone = false;
  if (r.old.present())
    oldDone = Put(old_, r.old.text, r.old.len, r.old.cut ? "" : EolBytes(r.old.eol), u, ignorable);
  if (r.nw.present())
    newDone = Put(new_, r.nw.text, r.nw.len, r.nw.cut ? "" : EolBytes(r.nw.eol), u, ignorable);
  Close(oldDone, newDone);
}

void PatchLines::Finish(const std::string& oldTail, const std::string& newTail) {
  FlushIgnored();
  // The tails' lines, equal ones paired by a shortest edit script; tails of
  // more lines than TAILPAIRMAX are removed and added whole.
  auto split = [](const std::string& t) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < t.size();) {
      std::size_t end = t.find('\n', at);
      end = end == std::string::npos ? t.size() : end + 1;
      out.push_back(t.substr(at, end - at));
      at = end;
    }
    return out;
  };
  const std::vector<std::string> a = split(oldTail), b = split(newTail);
  auto put = [this](const std::string* o, const std::string* n) {
    Unit u{++rows_, o != nullptr && n != nullptr};
    bool oldDone = false, newDone = false;
    if (o != nullptr) oldDone = Put(old_, o->data(), o->size(), "", u, false);
    if (n != nullptr) newDone = Put(new_, n->data(), n->size(), "", u, false);
    Close(oldDone, newDone);
  };
  if (oldTail == newTail) {
    for (const auto& x : a) put(&x, &x);
  } else if (a.size() + b.size() > TAILPAIRMAX) {
    for (const auto& x : a) put(&x, nullptr);
    for (const auto& x : b) put(nullptr, &x);
  } else if (!a.empty() || !b.empty()) {
    dtl::Diff<std::string, std::vector<std::string>> d(a, b);
    d.compose();
    std::size_t i = 0, j = 0;  // cursors, as for the don't-process lines
    for (const auto& e : d.getSes().getSequence()) {
      const std::string* o = e.second.type != dtl::SES_ADD ? &a[i++] : nullptr;
      const std::string* n = e.second.type != dtl::SES_DELETE ? &b[j++] : nullptr;
      put(o, n);
    }
  }
  // Whatever is still open is the last line of its file, without line feed.
  Close(!old_.units.empty(), !new_.units.empty());
}

}  // namespace kvex::unified

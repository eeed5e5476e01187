#include "PatchLines.h"

namespace kvex::unified {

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
  // Equal tails pair piece by piece; different ones are removed and added.
  const bool equal = oldTail == newTail;
  auto feed = [this](const std::string& tail, bool toOld, bool toNew, bool same) {
    std::size_t at = 0;
    while (at < tail.size()) {
      std::size_t end = tail.find('\n', at);
      end = end == std::string::npos ? tail.size() : end + 1;
      Unit u{++rows_, same};
      bool oldDone = false, newDone = false;
      if (toOld) oldDone = Put(old_, tail.data() + at, end - at, "", u, false);
      if (toNew) newDone = Put(new_, tail.data() + at, end - at, "", u, false);
      Close(oldDone, newDone);
      at = end;
    }
  };
  if (equal) {
    feed(oldTail, true, true, true);
  } else {
    feed(oldTail, true, false, false);
    feed(newTail, false, true, false);
  }
  // Whatever is still open is the last line of its file, without line feed.
  Close(!old_.units.empty(), !new_.units.empty());
}

}  // namespace kvex::unified

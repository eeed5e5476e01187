// JSON records of the folder compare, written with nlohmann::json so that
// every string is escaped as a JSON parser expects.
#include "FolderJson.h"

#include <nlohmann/json.hpp>

#include "PairsJson.h"

namespace kvex::folder {

namespace {

using json = nlohmann::ordered_json;

const char* KindName(EntryKind k) {
  switch (k) {
    case EntryKind::Missing: return nullptr;
    case EntryKind::File: return "file";
    case EntryKind::Dir: return "folder";
    case EntryKind::Link: return "link";
    case EntryKind::Other: return "special";
    case EntryKind::Unreadable: return "unreadable";
  }
  return nullptr;
}

// Each byte becomes the code point of the same number: 0xE9 gives 0xC3 0xA9. A byte grows to two
// at most, hence the reserve. The loop variable must be unsigned, since a negative char would pass
// the 0x80 test and be copied as it is.
std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Indent -1 keeps a record on one line. The strict handler throws on invalid UTF-8, so text from
// outside must pass through JsonText first.
std::string Line(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::strict) + "\n";
}

}  // namespace

std::string JsonText(const std::string& bytes, bool& raw) {
  raw = !ValidUtf8(bytes.data(), bytes.size());
  return raw ? Latin1ToUtf8(bytes) : bytes;
}

std::string FolderJson::Header(const std::string& newRoot, const std::string& oldRoot,
                               const std::string& keywords) {
  bool nraw = false, oraw = false;
  json j = {{"type", "header"}, {"format", "kvex-folder"}, {"version", 1}};
  j["new"] = {{"name", JsonText(newRoot, nraw)}};
  // The raw key is written only when true; its absence means that the name is the exact bytes.
  if (nraw) j["new"]["raw"] = true;
  j["old"] = {{"name", JsonText(oldRoot, oraw)}};
  if (oraw) j["old"]["raw"] = true;
  bool kraw = false;
  j["options"] = {{"keywords", JsonText(keywords, kraw)}};
  return Line(j);
}

std::string FolderJson::Pair(const PairResult& r) {
  bool raw = false;
  json j = {{"type", "pair"}, {"path", JsonText(r.path, raw)}, {"status", StatusName(r.status)}};
  if (raw) j["raw"] = true;
  const char* nk = KindName(r.newKind);
  const char* ok = KindName(r.oldKind);
  // KindName gives a null pointer for a missing side, which must become JSON null here and never
  // reach the string constructor.
  j["new_kind"] = nk != nullptr ? json(nk) : json(nullptr);
  j["old_kind"] = ok != nullptr ? json(ok) : json(nullptr);
  if (r.counted) {
    j["inserted"] = r.inserted;
    j["deleted"] = r.deleted;
    j["reformatted"] = r.reformatted;
    j["moved"] = r.moved;
  } else {
    // Null, not 0, tells a pair that was not compared line by line from one without changes.
    for (const char* k : {"inserted", "deleted", "reformatted", "moved"}) j[k] = nullptr;
  }
  if (!r.reason.empty()) {
    bool rr = false;
    j["reason"] = JsonText(r.reason, rr);
  }
  return Line(j);
}

std::string FolderJson::Totals(const FolderTotals& t, const std::string& endMessage) {
  json j = {{"type", "totals"}, {"pairs", t.pairs}};
  // The index is the numeric value of PairStatus, so this bound and the enum must change together.
  // Statuses with a zero count are written too.
  for (int k = 0; k < 8; ++k) j["by_status"][StatusName(static_cast<PairStatus>(k))] = t.byStatus[k];
  j["inserted"] = t.inserted;
  j["deleted"] = t.deleted;
  j["reformatted"] = t.reformatted;
  j["moved"] = t.moved;
  j["end_message"] = endMessage;
  return Line(j);
}

}  // namespace kvex::folder

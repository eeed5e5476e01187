// Helpers of the data output tests: reading a kvex-pairs file back with a
// strict JSON parser, checking each record against the format, rebuilding
// each file's bytes from the rows, and reading the body and the totals of a
// long listing for comparison.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace pairstest {

using nlohmann::json;

struct Pairs {
  json header;
  std::vector<json> rows;
  json totals;
  bool parsed = false;
};

// True for a time as "YYYY-MM-DDThh:mm:ssZ".
inline bool IsUtcStamp(const std::string& t) {
  static constexpr const char* kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (t.size() != std::strlen(kShape)) return false;
  for (std::size_t k = 0; k < t.size(); ++k)
    if (kShape[k] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[k])) : t[k] != kShape[k]) return false;
  return true;
}

// Parses a kvex-pairs file: every line one JSON object ending in a line feed.
inline Pairs ParsePairs(const std::string& text) {
  Pairs p;
  if (text.empty() || text.back() != '\n') {
    ADD_FAILURE() << "the data file is empty or does not end with a line feed";
    return p;
  }
  std::size_t pos = 0;
  std::vector<json> recs;
  while (pos < text.size()) {
    const std::size_t e = text.find('\n', pos);
    const std::string line = text.substr(pos, e - pos);
    pos = e + 1;
    try {
      recs.push_back(json::parse(line));
    } catch (const json::exception& ex) {
      ADD_FAILURE() << "record " << recs.size() + 1 << " is not JSON: " << ex.what() << "\n"
                    << line.substr(0, 200);
      return p;
    }
  }
  if (recs.size() < 2) {
    ADD_FAILURE() << "fewer than two records";
    return p;
  }
  p.header = recs.front();
  p.totals = recs.back();
  p.rows.assign(recs.begin() + 1, recs.end() - 1);
  p.parsed = true;
  return p;
}

// The bytes of one side's text: raw texts hold one code point per byte.
inline std::string SideBytes(const json& row, const std::string& side) {
  const std::string text = row.at(side + "_text").get<std::string>();
  if (!row.contains(side + "_raw")) return text;
  // Decode the UTF-8 of code points U+0000 to U+00FF back to single bytes.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      ++i;
    } else {
      ADD_FAILURE() << "a raw text holds a code point above U+00FF";
    }
  }
  return out;
}

inline std::string EolBytes(const std::string& eol) {
  if (eol == "lf") return "\n";
  if (eol == "crlf") return "\r\n";
  if (eol == "cr") return "\r";
  return "";
}

// Checks every record against the format, a failure for each fault.
inline void CheckSchema(const Pairs& p) {
  ASSERT_TRUE(p.parsed);
  const json& h = p.header;
  EXPECT_EQ(h.at("type"), "header");
  EXPECT_EQ(h.at("format"), "kvex-pairs");
  EXPECT_EQ(h.at("version"), 1);
  for (const char* side : {"new", "old"}) {
    const json& f = h.at(side);
    EXPECT_TRUE(f.at("name").is_string());
    EXPECT_EQ(f.at("name").get<std::string>().substr(0, 1), "/");
    EXPECT_TRUE(f.at("size").is_number_integer());
    EXPECT_TRUE(IsUtcStamp(f.at("mtime").get<std::string>())) << f.at("mtime");
  }
  const json& o = h.at("options");
  static const std::set<std::string> listings{"chng", "long", "delta", "ovsum",
                                              "cntl", "revdel", "nolst"};
  EXPECT_TRUE(listings.count(o.at("listing").get<std::string>()));
  EXPECT_TRUE(o.at("keywords").is_array());
  EXPECT_TRUE(o.at("xtab").is_null() || o.at("xtab").is_number_integer());

  static const std::set<std::string> kinds{"match",        "reformat",     "insert",
                                           "delete",       "moved-insert", "moved-delete",
                                           "ignored-new",  "ignored-old"};
  static const std::set<std::string> eols{"lf", "crlf", "cr", "none"};
  std::int64_t lastBlock = 0;
  for (const json& r : p.rows) {
    ASSERT_EQ(r.at("type"), "row") << r.dump();
    const std::string kind = r.at("kind").get<std::string>();
    ASSERT_TRUE(kinds.count(kind)) << kind;
    const bool hasNew = kind == "match" || kind == "reformat" || kind == "insert" ||
                        kind == "moved-insert" || kind == "ignored-new";
    const bool hasOld = kind == "match" || kind == "reformat" || kind == "delete" ||
                        kind == "moved-delete" || kind == "ignored-old";
    for (const auto& [side, present] : {std::pair{std::string("new"), hasNew},
                                        std::pair{std::string("old"), hasOld}}) {
      if (present) {
        EXPECT_TRUE(r.at(side).is_number_integer() && r.at(side).get<std::int64_t>() >= 1)
            << r.dump();
        EXPECT_TRUE(r.at(side + "_text").is_string()) << r.dump();
        EXPECT_TRUE(eols.count(r.at(side + "_eol").get<std::string>())) << r.dump();
        EXPECT_TRUE(r.at(side + "_cut").is_boolean()) << r.dump();
        if (r.at(side + "_cut").get<bool>()) {
          EXPECT_EQ(r.at(side + "_eol"), "none") << r.dump();
        }
      } else {
        for (const char* k : {"", "_text", "_eol", "_cut"})
          EXPECT_TRUE(r.at(side + k).is_null()) << side << k << " in " << r.dump();
        EXPECT_FALSE(r.contains(side + "_raw")) << r.dump();
      }
      if (r.contains(side + "_raw")) {
        EXPECT_EQ(r.at(side + "_raw"), true);
      }
    }
    EXPECT_EQ(r.contains("raw"), r.contains("new_raw") || r.contains("old_raw")) << r.dump();
    const bool moved = kind == "moved-insert" || kind == "moved-delete";
    EXPECT_EQ(r.contains("partner"), moved) << r.dump();
    if (moved) {
      EXPECT_GE(r.at("partner").get<std::int64_t>(), 1);
    }
    const bool change = kind != "match" && kind != "ignored-new" && kind != "ignored-old";
    if (change) {
      ASSERT_TRUE(r.at("block").is_number_integer()) << r.dump();
      const std::int64_t b = r.at("block").get<std::int64_t>();
      EXPECT_TRUE(b == lastBlock || b == lastBlock + 1) << r.dump();
      lastBlock = b;
    } else {
      EXPECT_TRUE(r.at("block").is_null()) << r.dump();
    }
  }
  const json& t = p.totals;
  EXPECT_EQ(t.at("type"), "totals");
  for (const char* k : {"new_lines", "old_lines", "matched", "reformatted", "inserted", "deleted",
                        "moved", "dp_new", "dp_new_partial", "dp_old", "dp_old_partial",
                        "pair_changes", "return_code"})
    EXPECT_TRUE(t.at(k).is_number_integer()) << k;
  EXPECT_TRUE(t.at("end_message").is_string());
}

// Counts of the rows of each kind.
inline std::map<std::string, std::int64_t> KindCounts(const Pairs& p) {
  std::map<std::string, std::int64_t> n;
  for (const json& r : p.rows) ++n[r.at("kind").get<std::string>()];
  return n;
}

// One side's lines in row order: their numbers run 1, 2, 3, ... and their
// texts and line ends put together give the bytes of the file.
inline std::string RebuildSide(const Pairs& p, const std::string& side, std::int64_t* lines) {
  std::string out;
  std::int64_t next = 1;
  for (const json& r : p.rows) {
    if (r.at(side).is_null()) continue;
    EXPECT_EQ(r.at(side).get<std::int64_t>(), next) << side << " out of order: " << r.dump();
    ++next;
    out += SideBytes(r, side);
    out += EolBytes(r.at(side + "_eol").get<std::string>());
  }
  *lines = next - 1;
  return out;
}

// One line of a listing body: flag, text columns, both numbers (-1 blank), type.
struct BodyLine {
  std::string flag;
  long newNum = -1;
  long oldNum = -1;
  std::string text;
  std::string type;
  bool operator==(const BodyLine& b) const {
    return flag == b.flag && newNum == b.newNum && oldNum == b.oldNum;
  }
};

inline std::string RTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline long NumField(const std::string& line, std::size_t col) {
  if (line.size() <= col) return -1;
  const std::string f = RTrim(line.substr(col, 7));
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  if (i == f.size()) return -1;
  return std::stol(f.substr(i));
}

// The body lines of a long listing (CR LF lines), page headers and the
// summary left out.
inline std::vector<BodyLine> ListingBody(const std::vector<std::string>& lines) {
  std::vector<BodyLine> out;
  for (const std::string& l : lines) {
    if (l.rfind(" LINE COMPARE SUMMARY", 0) == 0) break;
    if (l.size() <= 86 || l.rfind("New File = ", 0) == 0 || l.rfind("Old File = ", 0) == 0 ||
        l.rfind("ID  ----", 0) == 0)
      continue;
    BodyLine b;
    b.flag = l.substr(0, 4);
    b.text = RTrim(l.substr(4, 80));
    b.newNum = NumField(l, 86);
    b.type = l.size() > 93 ? RTrim(l.substr(93, 13)) : "";
    b.oldNum = NumField(l, 106);
    out.push_back(b);
  }
  return out;
}

// A text as the listing shows it: its first 80 bytes, control characters
// as the substitution character, trailing blanks dropped.
inline std::string AsListed(const std::string& bytes) {
  std::string s = bytes.substr(0, 80);
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '.';
  }
  return RTrim(s);
}

// The listing lines the rows stand for in a long listing.
inline std::vector<BodyLine> ExpectedBody(const Pairs& p, bool lorl, bool xdpl) {
  std::vector<BodyLine> out;
  auto num = [](const json& v) { return v.is_null() ? -1L : v.get<long>(); };
  for (const json& r : p.rows) {
    const std::string kind = r.at("kind").get<std::string>();
    BodyLine b;
    b.newNum = num(r.at("new"));
    b.oldNum = num(r.at("old"));
    if (kind == "match") {
      b.flag = "    ";
      b.text = AsListed(SideBytes(r, "new"));
    } else if (kind == "reformat") {
      b.flag = "RN- ";
      b.text = AsListed(SideBytes(r, "new"));
      out.push_back(b);
      if (!lorl) continue;
      b.flag = "RO- ";
      b.text = AsListed(SideBytes(r, "old"));
    } else if (kind == "insert" || kind == "moved-insert") {
      b.flag = kind == "insert" ? "I - " : "IM- ";
      if (kind == "moved-insert") b.oldNum = r.at("partner").get<long>();
      b.text = AsListed(SideBytes(r, "new"));
    } else if (kind == "delete" || kind == "moved-delete") {
      b.flag = kind == "delete" ? "D - " : "DM- ";
      b.text = AsListed(SideBytes(r, "old"));
    } else if (kind == "ignored-new") {
      if (xdpl) continue;
      b.flag = "    ";
      b.type = "DPLINE(NEW)";
      b.text = AsListed(SideBytes(r, "new"));
    } else {
      continue;  // the old file's don't-process lines are never listed
    }
    out.push_back(b);
  }
  return out;
}

// The totals of a listing's summary section.
struct SummaryTotals {
  long matched = -1, reformatted = -1, inserted = -1, deleted = -1, newLines = -1, oldLines = -1,
       paired = -1, dpNew = -1, dpNewPart = -1, dpOld = -1, dpOldPart = -1;
};

// The number whose digits end right before position at of text; -1 when
// no digit stands there.
inline long NumberBefore(const std::string& text, std::size_t at) {
  std::size_t from = at;
  while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1]))) --from;
  return from < at ? std::stol(text.substr(from, at - from)) : -1;
}

// The first place where label follows a number directly; npos when none.
inline std::size_t AfterNumber(const std::string& text, const std::string& label) {
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
    if (NumberBefore(text, at) >= 0) return at;
  return std::string::npos;
}

inline SummaryTotals ListingSummary(const std::string& listing) {
  SummaryTotals s;
  // "<number><label>": label taken with its leading blanks.
  auto grab = [&](const std::string& label, long& a) {
    const std::size_t at = AfterNumber(listing, label);
    if (at != std::string::npos) a = NumberBefore(listing, at);
  };
  // "<number><label> <blanks><number> PART".
  auto grabPart = [&](const std::string& label, long& a, long& b) {
    for (std::size_t at = listing.find(label); at != std::string::npos; at = listing.find(label, at + 1)) {
      std::size_t p = at + label.size();
      const std::size_t blanks = p;
      while (p < listing.size() && listing[p] == ' ') ++p;
      const std::size_t digits = p;
      while (p < listing.size() && std::isdigit(static_cast<unsigned char>(listing[p]))) ++p;
      if (NumberBefore(listing, at) < 0 || digits == blanks || p == digits ||
          listing.compare(p, 5, " PART") != 0)
        continue;
      a = NumberBefore(listing, at);
      b = std::stol(listing.substr(digits, p - digits));
      return;
    }
  };
  grab(" NUMBER OF LINE MATCHES", s.matched);
  grab(" REFORMATTED LINES", s.reformatted);
  grab(" NEW FILE LINE INSERTIONS", s.inserted);
  grab(" OLD FILE LINE DELETIONS", s.deleted);
  grab(" NEW FILE LINES PROCESSED", s.newLines);
  grab(" OLD FILE LINES PROCESSED", s.oldLines);
  grab("  PAIRED CHANGES", s.paired);
  grabPart("  NEW DP/CMT +", s.dpNew, s.dpNewPart);
  grabPart("  OLD DP/CMT +", s.dpOld, s.dpOldPart);
  return s;
}

}  // namespace pairstest

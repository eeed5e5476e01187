// applydeck: applies an update deck to the new file and writes the result.
//
//   applydeck [--lf] [--filtered] [--noss] <new-file> <deck> <output>
//
// The deck is a file of CR LF lines: control records "./ R", "./ I", "./ D",
// the trailer "./ T", comment records "./ * " (skipped), and after each replace
// or insert record the data lines it counts. Records address lines of the new
// file by number; they must come in ascending order. The new file is split
// into lines as the engine's reader splits it (CR LF, CR or LF; a line reaches
// at most 1024 characters; a final end-of-file character 26 is dropped).
//
// Every inconsistency ends the program with code 1 and a message on standard
// error: a malformed record, a line number outside the new file or out of
// order, a missing data line, trailer counts that disagree with what was
// applied, or check values that disagree with the deck or the new file.
// Usage and file errors end it with code 2.
//
// Output lines end with CR LF, or with LF given --lf. --filtered: the deck
// comes from a run with a don't-process option, so the trailer's line counts
// need not equal the files' line counts (only their difference is checked).
// --noss: the deck has no trailer.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "deck_check.h"

namespace {

constexpr std::size_t MAXLINE = 1024;
constexpr char EOFCHAR = 26;
constexpr const char* TRAILHEAD = "./ * NEW-LNS OLD-LNS NEW-INS OLD-DEL NEW-HSH DEL-HSH";
constexpr const char* NEWTITLE = "./ * New File = ";

struct Failure {
  std::string Msg;
};

[[noreturn]] void Fail(const std::string& msg) { throw Failure{msg}; }

// The 16-bit check value of the update deck.
std::uint16_t Check(std::uint16_t acc, const std::string& s) { return kvexdeck::CheckSum(acc, s); }

std::optional<std::string> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits a file into lines the way the engine's reader does.
std::vector<std::string> SplitLikeReader(std::string data) {
  if (!data.empty() && data.back() == EOFCHAR) data.pop_back();
  std::vector<std::string> lines;
  std::string cur;
  bool open = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      lines.push_back(cur);
      cur.clear();
      open = false;
      continue;
    }
    cur.push_back(c);
    open = true;
    if (cur.size() == MAXLINE) {
      lines.push_back(cur);
      cur.clear();
      open = false;
      // A line end right after a full line belongs to it.
      if (i + 1 < data.size() && (data[i + 1] == '\r' || data[i + 1] == '\n')) {
        ++i;
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      }
    }
  }
  if (open) lines.push_back(cur);
  return lines;
}

// Splits the deck into its CR LF lines; a deck must end with CR LF.
std::vector<std::string> SplitDeck(const std::string& data) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const std::size_t e = data.find("\r\n", pos);
    if (e == std::string::npos) Fail("deck: last line has no CR LF");
    lines.push_back(data.substr(pos, e - pos));
    pos = e + 2;
  }
  return lines;
}

// Parses one number field of a record: all digits, at least 7 of them, and no
// leading zero beyond the seven-digit padding.
long Field(const std::string& rec, std::size_t& pos, int lineNo) {
  const std::size_t start = pos;
  while (pos < rec.size() && rec[pos] >= '0' && rec[pos] <= '9') ++pos;
  const std::size_t n = pos - start;
  if (n < 7 || n > 18 || (n > 7 && rec[start] == '0'))
    Fail("deck line " + std::to_string(lineNo) + ": bad number field in \"" + rec + "\"");
  return std::stol(rec.substr(start, n));
}

void Expect(const std::string& rec, std::size_t& pos, const std::string& lit, int lineNo) {
  if (rec.compare(pos, lit.size(), lit) != 0)
    Fail("deck line " + std::to_string(lineNo) + ": malformed record \"" + rec + "\"");
  pos += lit.size();
}

std::vector<long> ParseFields(const std::string& rec, int count, const std::string& gap, int lineNo) {
  std::vector<long> v;
  std::size_t pos = 5;
  for (int k = 0; k < count; ++k) {
    if (k > 0) Expect(rec, pos, k == 1 ? gap : " ", lineNo);
    v.push_back(Field(rec, pos, lineNo));
  }
  if (pos != rec.size())
    Fail("deck line " + std::to_string(lineNo) + ": trailing text in \"" + rec + "\"");
  return v;
}

struct Options {
  bool Lf = false;
  bool Filtered = false;
  bool NoTrailer = false;
  std::string NewName, DeckName, OutName;
};

int Apply(const Options& opt) {
  const auto newData = ReadFile(opt.NewName);
  if (!newData) {
    std::cerr << "applydeck: cannot read " << opt.NewName << "\n";
    return 2;
  }
  const auto deckData = ReadFile(opt.DeckName);
  if (!deckData) {
    std::cerr << "applydeck: cannot read " << opt.DeckName << "\n";
    return 2;
  }
  const std::vector<std::string> nl = SplitLikeReader(*newData);
  const long N = static_cast<long>(nl.size());
  const std::vector<std::string> deck = SplitDeck(*deckData);

  std::vector<std::string> out;
  long cur = 0;          // new lines 1..cur are copied or consumed
  long removed = 0;      // new lines replaced or deleted
  long dataLines = 0;    // old lines put in
  long firstTouched = 0; // first new line a record touches (0: none)
  int sections = 0;
  bool changeInFirstSection = false;
  bool seenRecord = false;
  bool trailerSeen = false;
  bool headingLast = false;
  std::uint16_t delHsh = 0;
  std::vector<long> trailer;

  auto copyTo = [&](long upTo) {
    for (; cur < upTo; ++cur) out.push_back(nl[static_cast<std::size_t>(cur)]);
  };
  auto touch = [&](long line) {
    if (firstTouched == 0) firstTouched = line;
    if (sections <= 1) changeInFirstSection = true;
  };

  for (std::size_t i = 0; i < deck.size(); ++i) {
    const std::string& rec = deck[i];
    const int lineNo = static_cast<int>(i) + 1;
    const std::string where = "deck line " + std::to_string(lineNo) + ": ";
    if (rec.compare(0, 3, "./ ") != 0 || rec.size() < 5 || rec[4] != ' ') {
      // Only the listing's opening blank line may stand outside the records.
      if (!seenRecord && (rec.empty() || rec == " ")) continue;
      Fail(where + "not a record: \"" + rec + "\"");
    }
    if (trailerSeen && rec[3] != '*') Fail(where + "record after the trailer");
    if (!trailerSeen && rec[3] != 'T') delHsh = Check(delHsh, rec);
    seenRecord = true;
    const bool wasHeading = headingLast;
    headingLast = false;
    switch (rec[3]) {
      case '*':
        if (rec.compare(0, 16, NEWTITLE) == 0) ++sections;
        headingLast = rec == TRAILHEAD;
        break;
      case 'R':
      case 'I': {
        const bool rep = rec[3] == 'R';
        const auto f = rep ? ParseFields(rec, 3, " ", lineNo) : ParseFields(rec, 2, "         ", lineNo);
        const long count = rep ? f[2] : f[1];
        if (count < 1) Fail(where + "record puts in no line");
        if (rep) {
          const long a = f[0], b = f[1];
          if (a < 1 || b < a || b > N) Fail(where + "replace range outside the new file");
          if (a <= cur) Fail(where + "replace range not after the previous record");
          copyTo(a - 1);
          cur = b;
          removed += b - a + 1;
          touch(a);
        } else {
          const long p = f[0];
          if (p > N) Fail(where + "insertion point beyond the new file");
          if (p < cur) Fail(where + "insertion point before the previous record");
          copyTo(p);
          touch(p + 1);
        }
        for (long k = 0; k < count; ++k) {
          if (++i >= deck.size()) Fail(where + "data lines missing at the end of the deck");
          delHsh = Check(delHsh, deck[i]);
          out.push_back(deck[i]);
        }
        dataLines += count;
        break;
      }
      case 'D': {
        const auto f = ParseFields(rec, 2, " ", lineNo);
        const long a = f[0], b = f[1];
        if (a < 1 || b < a || b > N) Fail(where + "delete range outside the new file");
        if (a <= cur) Fail(where + "delete range not after the previous record");
        copyTo(a - 1);
        cur = b;
        removed += b - a + 1;
        touch(a);
        break;
      }
      case 'T':
        if (!wasHeading) Fail(where + "trailer without its heading");
        trailer = ParseFields(rec, 6, " ", lineNo);
        trailerSeen = true;
        break;
      default:
        Fail(where + "unknown record \"" + rec + "\"");
    }
  }
  copyTo(N);

  if (!trailerSeen) {
    if (!opt.NoTrailer) Fail("deck has no trailer");
  } else {
    const long newLns = trailer[0], oldLns = trailer[1], newIns = trailer[2], oldDel = trailer[3];
    const long newHsh = trailer[4], hsh = trailer[5];
    if (newIns != removed)
      Fail("trailer NEW-INS " + std::to_string(newIns) + " but records remove " + std::to_string(removed));
    if (oldDel != dataLines)
      Fail("trailer OLD-DEL " + std::to_string(oldDel) + " but records put in " + std::to_string(dataLines));
    if (oldLns - newLns != oldDel - newIns) Fail("trailer line counts disagree with NEW-INS and OLD-DEL");
    if (newLns > N) Fail("trailer NEW-LNS exceeds the new file's lines");
    if (!opt.Filtered) {
      if (newLns != N) Fail("trailer NEW-LNS " + std::to_string(newLns) + " but the new file has " + std::to_string(N));
      if (oldLns != static_cast<long>(out.size()))
        Fail("trailer OLD-LNS " + std::to_string(oldLns) + " but the result has " + std::to_string(out.size()));
    }
    if (hsh != delHsh) Fail("trailer DEL-HSH " + std::to_string(hsh) + " but the deck sums to " + std::to_string(delHsh));
    if (newHsh > 65535) Fail("trailer NEW-HSH out of range");
    // NEW-HSH covers the new lines from the first section that differed on:
    // the whole file when that is the first section, else some later start.
    std::vector<std::uint16_t> suffix(static_cast<std::size_t>(N) + 1, 0);
    for (long k = N - 1; k >= 0; --k) {
      const std::string& t = nl[static_cast<std::size_t>(k)];
      suffix[static_cast<std::size_t>(k)] = Check(suffix[static_cast<std::size_t>(k) + 1], t.empty() ? " " : t);
    }
    if (sections <= 1 || changeInFirstSection) {
      if (newHsh != suffix[0])
        Fail("trailer NEW-HSH " + std::to_string(newHsh) + " but the new file sums to " + std::to_string(suffix[0]));
    } else {
      const long limit = firstTouched > 0 ? firstTouched - 1 : N;
      bool found = false;
      for (long k = 0; k <= limit && k <= N && !found; ++k)
        found = suffix[static_cast<std::size_t>(k)] == newHsh;
      if (!found) Fail("trailer NEW-HSH " + std::to_string(newHsh) + " matches no section start of the new file");
    }
  }

  std::ofstream os(opt.OutName, std::ios::binary | std::ios::trunc);
  if (!os) {
    std::cerr << "applydeck: cannot write " << opt.OutName << "\n";
    return 2;
  }
  const char* eol = opt.Lf ? "\n" : "\r\n";
  for (const auto& l : out) os << l << eol;
  os.close();
  if (!os) {
    std::cerr << "applydeck: write error on " << opt.OutName << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--lf") opt.Lf = true;
    else if (a == "--filtered") opt.Filtered = true;
    else if (a == "--noss") opt.NoTrailer = true;
    else names.push_back(a);
  }
  if (names.size() != 3) {
    std::cerr << "usage: applydeck [--lf] [--filtered] [--noss] <new-file> <deck> <output>\n";
    return 2;
  }
  opt.NewName = names[0];
  opt.DeckName = names[1];
  opt.OutName = names[2];
  try {
    return Apply(opt);
  } catch (const Failure& f) {
    std::cerr << "applydeck: " << f.Msg << "\n";
    return 1;
  }
}

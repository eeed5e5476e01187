// The language scanners. Each walks a line once, left to right: strings and
// literals are skipped so that a comment marker inside them stays code, and
// what is open at the line's end (a block comment, a string that may span
// lines) is left in the state for the next line. No scanner reads past the
// line: every look-ahead is bounded by n.
#include "DpScan.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#define KVEX_DPSCAN_VECTOR 1
#endif

namespace kvex::dplang {

void CmtRanges::Add(int s, int e) {
  if (n > 0 && s <= end[n - 1]) {  // touching or overlapping: one range
    if (e > end[n - 1]) end[n - 1] = e;
    return;
  }
  if (n == MAXRANGES) {  // more comments than ranges: the last one takes the rest
    end[n - 1] = e;
    return;
  }
  start[n] = s;
  end[n] = e;
  ++n;
}

namespace {

// Longest raw-string delimiter a C++ raw string may have.
constexpr int MAXDELIM = 16;
// A character literal is at most this long ('\U0001F600' and the quotes).
constexpr int MAXCHARLIT = 12;
// Characters one vector compare looks at.
[[maybe_unused]] constexpr int VECTORLEN = 16;

// Open kinds beyond DpOpen used by the markup scanner.
constexpr std::uint8_t OPEN_TAG = 3;    // inside a tag, between its attributes
constexpr char CLOSE_CDATA = 'C';       // LClose of an open CDATA section
constexpr char CLOSE_LONG = '[';        // LClose of a Lua long bracket

bool IdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// True when c is one of the characters of the literal set or its closing
// NUL, as strchr finds them; unrolled for the few characters a set has.
template <std::size_t K>
bool InSet(char c, const char (&set)[K]) {
  for (std::size_t k = 0; k < K; ++k)
    if (c == set[k]) return true;
  return false;
}

#ifdef KVEX_DPSCAN_VECTOR
// The bits of the characters of x that are one of cs.
template <typename... C>
inline unsigned HitsOf(__m128i x, C... cs) {
  __m128i hit = _mm_setzero_si128();
  ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(cs)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

// NextOf for a line of at least sixteen characters: sixteen characters at a
// time, the last stretch through the window of the line's last sixteen
// characters with those before i left out. Nothing at or past n is read.
template <typename... C>
inline int VectorNextOf(const char* t, int i, int n, C... cs) {
  for (; i + VECTORLEN <= n; i += VECTORLEN) {
    const unsigned m = HitsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)), cs...);
    if (m != 0) return i + std::countr_zero(m);
  }
  if (i >= n) return n;
  const int base = n - VECTORLEN;
  const unsigned m =
      HitsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + base)), cs...) >> (i - base);
  return m != 0 ? i + std::countr_zero(m) : n;
}
#endif

// The first position from i on that holds one of the characters cs, or n
// (also for i >= n); a shorter line a character at a time.
template <typename... C>
inline int NextOf(const char* t, int i, int n, C... cs) {
  if (i >= n) return n;
#ifdef KVEX_DPSCAN_VECTOR
  if (n >= VECTORLEN) return VectorNextOf(t, i, n, cs...);
#endif
  for (; i < n; ++i)
    if (((t[i] == cs) || ...)) return i;
  return n;
}

// The characters a scanner has to look at; every other character is code
// that changes nothing, and a run of them is passed in one step (a short
// line through a table of the characters).
template <char... C>
struct Marks {
  struct Table {
    bool on[256] = {};
    constexpr Table() { ((on[static_cast<unsigned char>(C)] = true), ...); }
  };
  static constexpr Table TABLE{};
  // The first position from i on that holds one of the characters, or n.
  static int Next(const char* t, int i, int n) {
    if (i >= n) return n;
#ifdef KVEX_DPSCAN_VECTOR
    if (n >= VECTORLEN) return VectorNextOf(t, i, n, C...);
#endif
    while (i < n && !TABLE.on[static_cast<unsigned char>(t[i])]) ++i;
    return i;
  }
};

using PYTHONMARKS = Marks<'#', '\'', '"'>;
using SHELLMARKS = Marks<'\\', '\'', '"', '#'>;
using SQLMARKS = Marks<'-', '/', '\'', '"'>;
using LUAMARKS = Marks<'-', '[', '\'', '"'>;
using XMLTEXTMARKS = Marks<'<'>;
using XMLTAGMARKS = Marks<'"', '\'', '>'>;
using CMARKS = Marks<'/', 'R', '"', '`', '\''>;
using TEXMARKS = Marks<'\\', '%'>;

// One line and the position reached on it.
struct Line {
  const char* t;
  int n;
  char At(int i) const { return i >= 0 && i < n ? t[i] : '\0'; }
  // True when the literal s stands at i.
  template <std::size_t K>
  bool Has(int i, const char (&s)[K]) const {
    constexpr int k = static_cast<int>(K) - 1;
    return i >= 0 && i + k <= n && std::memcmp(t + i, s, k) == 0;
  }
  // Where the literal s next stands from from on, or -1: the candidates are
  // the places of its first character, found a buffer at a time.
  template <std::size_t K>
  int Find(int from, const char (&s)[K]) const {
    constexpr int k = static_cast<int>(K) - 1;
    for (int i = from < 0 ? 0 : from; i + k <= n; ++i) {
      const void* p = std::memchr(t + i, s[0], static_cast<std::size_t>(n - k + 1 - i));
      if (p == nullptr) return -1;
      i = static_cast<int>(static_cast<const char*>(p) - t);
      if (std::memcmp(t + i + 1, s + 1, k - 1) == 0) return i;
    }
    return -1;
  }
};

void Clear(CmtState& st) {
  st.LOpen = OPEN_NONE;
  st.LClose = 0;
  st.LLevel = 0;
  st.LEscapes = false;
  std::memset(st.LDelim, 0, sizeof st.LDelim);
}

// Skips a string from i (just past its opening quote) to just past the close
// quote; with triple, three quotes close it. Returns the position after it,
// or -1 when the line ends first.
int SkipQuoted(const Line& L, int i, char close, bool escapes, bool triple = false) {
  while (i < L.n) {
    i = NextOf(L.t, i, L.n, close, '\\');
    if (i >= L.n) break;
    const char c = L.t[i];
    if (escapes && c == '\\') {
      i += 2;
      continue;
    }
    if (c == close) {
      if (!triple) return i + 1;
      if (L.At(i + 1) == close && L.At(i + 2) == close) return i + 3;
    }
    ++i;
  }
  return -1;
}

// A string left open at the line's end goes on in the next line.
void OpenString(CmtState& st, char close, bool escapes, std::uint8_t level = 0) {
  st.LOpen = OPEN_STRING;
  st.LClose = close;
  st.LEscapes = escapes;
  st.LLevel = level;
}

// True when a line ends in a backslash that is not itself escaped: the
// string goes on in the next line.
bool Continued(const Line& L) {
  int k = 0;
  while (k < L.n && L.t[L.n - 1 - k] == '\\') ++k;
  return k % 2 == 1;
}

// A string whose opening quote c stands just before i: the position after
// its close, or -1 when the line ends inside it; the string is then left open
// in st when overLines says it goes on in the next line.
// (level as OpenString keeps it; 3 marks a triple-quoted string).
int QuotedFrom(const Line& L, int i, char c, bool escapes, bool overLines, CmtState& st,
               std::uint8_t level = 0) {
  const int e = SkipQuoted(L, i, c, escapes, level == 3);
  if (e < 0 && overLines) OpenString(st, c, escapes, level);
  return e;
}

// A block comment the line before left open, from the line's start: marked
// as far as its close; the position after the close, or -1 when the comment
// takes the whole line and stays open.
template <std::size_t K>
int ContinueBlock(const Line& L, const char (&close)[K], CmtState& st, CmtRanges& out) {
  constexpr int k = static_cast<int>(K) - 1;
  const int e = L.Find(0, close);
  if (e < 0) {
    out.Add(0, L.n);
    return -1;
  }
  out.Add(0, e + k);
  Clear(st);
  return e + k;
}

// A block comment whose opener of openLen characters stands at i: marked as
// far as its close; the position after the close, or -1 when it is still
// open at the line's end (and stays open in st).
template <std::size_t K>
int OpenBlock(const Line& L, int i, int openLen, const char (&close)[K], CmtState& st,
              CmtRanges& out) {
  constexpr int k = static_cast<int>(K) - 1;
  const int e = L.Find(i + openLen, close);
  if (e < 0) {
    out.Add(i, L.n);
    st.LOpen = OPEN_COMMENT;
    return -1;
  }
  out.Add(i, e + k);
  return e + k;
}

// ---- Python: # comments; '…' "…" '''…''' """…""" with r b f u prefixes ------
void Python(const Line& L, CmtState& st, CmtRanges& out) {
  int i = 0;
  if (st.LOpen == OPEN_STRING) {
    const bool triple = st.LLevel == 3;
    const int e = SkipQuoted(L, 0, st.LClose, st.LEscapes, triple);
    if (e < 0) {
      if (!triple && !Continued(L)) Clear(st);
      return;
    }
    Clear(st);
    i = e;
  }
  while (i < L.n) {
    i = PYTHONMARKS::Next(L.t, i, L.n);
    if (i >= L.n) break;
    const char c = L.t[i];
    if (c == '#') {
      out.Add(i, L.n);
      return;
    }
    if (c == '\'' || c == '"') {
      // A prefix of up to two letters (r, b, f, u in any case) just before
      // the quote: r makes the string raw.
      bool raw = false;
      for (int k = 1; k <= 2 && i - k >= 0; ++k) {
        const char p = L.t[i - k];
        if (p == 'r' || p == 'R') raw = true;
        if (!InSet(p, "rRbBfFuU")) {
          if (IdentChar(p)) raw = false;  // part of a longer name: no prefix
          break;
        }
      }
      const bool triple = L.At(i + 1) == c && L.At(i + 2) == c;
      i = QuotedFrom(L, i + (triple ? 3 : 1), c, !raw, triple || Continued(L), st,
                     triple ? 3 : 1);
      if (i < 0) return;
      continue;
    }
    ++i;
  }
}

// ---- Shell family: # at the start of a word; '…' and "…" over lines ----------
void ShellLike(const Line& L, CmtState& st, CmtRanges& out) {
  int i = 0;
  if (st.LOpen == OPEN_STRING) {
    const int e = SkipQuoted(L, 0, st.LClose, st.LEscapes);
    if (e < 0) return;
    Clear(st);
    i = e;
  }
  while (i < L.n) {
    i = SHELLMARKS::Next(L.t, i, L.n);
    if (i >= L.n) break;
    const char c = L.t[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '\'' || c == '"') {
      const bool esc = c == '"';
      i = QuotedFrom(L, i + 1, c, esc, true, st);
      if (i < 0) return;
      continue;
    }
    // "$#" and "${#x}" put the # inside a word: they are code.
    if (c == '#' && (i == 0 || Blank(L.t[i - 1]) || InSet(L.t[i - 1], ";&|()"))) {
      out.Add(i, L.n);
      return;
    }
    ++i;
  }
}

// ---- SQL: -- comments, /* */ over lines; '…' with '' inside, "…" names -------
void Sql(const Line& L, CmtState& st, CmtRanges& out) {
  int i = 0;
  if (st.LOpen == OPEN_COMMENT) {
    i = ContinueBlock(L, "*/", st, out);
    if (i < 0) return;
  } else if (st.LOpen == OPEN_STRING) {
    // '' inside a quoted text is one quote: skipping to the next quote and
    // going on treats it as closing and opening again.
    const int e = SkipQuoted(L, 0, st.LClose, false);
    if (e < 0) return;
    Clear(st);
    i = e;
  }
  while (i < L.n) {
    i = SQLMARKS::Next(L.t, i, L.n);
    if (i >= L.n) break;
    const char c = L.t[i];
    if (L.Has(i, "--")) {
      out.Add(i, L.n);
      return;
    }
    if (L.Has(i, "/*")) {
      i = OpenBlock(L, i, 2, "*/", st, out);
      if (i < 0) return;
      continue;
    }
    if (c == '\'' || c == '"') {
      i = QuotedFrom(L, i + 1, c, false, true, st);
      if (i < 0) return;
      continue;
    }
    ++i;
  }
}

// ---- Lua: -- comments, --[[ ]] and --[==[ ]==] over lines; '…' "…" with
// escapes; [[ ]] and [==[ ]==] long strings over lines -------------------------

// The level of a long bracket "[", "="*level, "[" at i; -1 when there is none.
int LongOpen(const Line& L, int i) {
  if (L.At(i) != '[') return -1;
  int k = i + 1;
  while (L.At(k) == '=') ++k;
  return L.At(k) == '[' ? k - i - 1 : -1;
}

// Where the long bracket of the level closes, from i: the position after it,
// or -1 when the line ends first.
int LongClose(const Line& L, int i, int level) {
  for (; (i = NextOf(L.t, i, L.n, ']')) < L.n; ++i) {
    int k = i + 1;
    while (L.At(k) == '=') ++k;
    if (L.At(k) == ']' && k - i - 1 == level) return k + 1;
  }
  return -1;
}

void Lua(const Line& L, CmtState& st, CmtRanges& out) {
  int i = 0;
  if (st.LOpen != OPEN_NONE) {
    const bool comment = st.LOpen == OPEN_COMMENT;
    int e;
    if (st.LClose == CLOSE_LONG) {
      e = LongClose(L, 0, st.LLevel);
    } else {
      e = SkipQuoted(L, 0, st.LClose, true);
      if (e < 0 && !Continued(L)) {
        Clear(st);
        return;
      }
    }
    if (e < 0) {
      if (comment) out.Add(0, L.n);
      return;
    }
    if (comment) out.Add(0, e);
    Clear(st);
    i = e;
  }
  while (i < L.n) {
    i = LUAMARKS::Next(L.t, i, L.n);
    if (i >= L.n) break;
    const char c = L.t[i];
    if (L.Has(i, "--")) {
      const int level = LongOpen(L, i + 2);
      if (level < 0) {
        out.Add(i, L.n);
        return;
      }
      const int e = LongClose(L, i + 2 + level + 2, level);
      if (e < 0) {
        out.Add(i, L.n);
        st.LOpen = OPEN_COMMENT;
        st.LClose = CLOSE_LONG;
        st.LLevel = static_cast<std::uint8_t>(level);
        return;
      }
      out.Add(i, e);
      i = e;
      continue;
    }
    if (c == '[') {
      const int level = LongOpen(L, i);
      if (level >= 0) {
        const int e = LongClose(L, i + level + 2, level);
        if (e < 0) {
          OpenString(st, CLOSE_LONG, false, static_cast<std::uint8_t>(level));
          return;
        }
        i = e;
        continue;
      }
    }
    if (c == '\'' || c == '"') {
      i = QuotedFrom(L, i + 1, c, true, Continued(L), st);
      if (i < 0) return;
      continue;
    }
    ++i;
  }
}

// ---- Markup: <!-- --> over lines; quoted attribute values; CDATA sections ---
void Xml(const Line& L, CmtState& st, CmtRanges& out) {
  int i = 0;
  bool inTag = false;
  if (st.LOpen == OPEN_COMMENT) {
    i = ContinueBlock(L, "-->", st, out);
    if (i < 0) return;
  } else if (st.LOpen == OPEN_STRING && st.LClose == CLOSE_CDATA) {
    const int e = L.Find(0, "]]>");
    if (e < 0) return;
    Clear(st);
    i = e + 3;
  } else if (st.LOpen == OPEN_STRING) {
    const int e = SkipQuoted(L, 0, st.LClose, false);
    if (e < 0) return;
    Clear(st);
    inTag = true;
    i = e;
  } else if (st.LOpen == OPEN_TAG) {
    Clear(st);
    inTag = true;
  }
  while (i < L.n) {
    i = inTag ? XMLTAGMARKS::Next(L.t, i, L.n) : XMLTEXTMARKS::Next(L.t, i, L.n);
    if (i >= L.n) break;
    const char c = L.t[i];
    if (inTag) {
      if (c == '"' || c == '\'') {
        i = QuotedFrom(L, i + 1, c, false, true, st);
        if (i < 0) return;
        continue;
      }
      if (c == '>') inTag = false;
      ++i;
      continue;
    }
    if (L.Has(i, "<!--")) {
      i = OpenBlock(L, i, 4, "-->", st, out);
      if (i < 0) return;
      continue;
    }
    if (L.Has(i, "<![CDATA[")) {
      const int e = L.Find(i + 9, "]]>");
      if (e < 0) {
        OpenString(st, CLOSE_CDATA, false);
        return;
      }
      i = e + 3;
      continue;
    }
    if (c == '<') inTag = true;
    ++i;
  }
  if (inTag) st.LOpen = OPEN_TAG;
}

// ---- C family: // and /* */; "…" '…' with escapes; R"d(…)d"; `…` -----------

// Length of a character literal at i ('x', '\n', 'é'), 0 when the quote opens
// none (a lifetime, a digit separator).
int CharLiteral(const Line& L, int i) {
  if (L.At(i + 1) == '\\') {
    for (int k = i + 3; k < L.n && k <= i + MAXCHARLIT; ++k)
      if (L.t[k] == '\'') return k - i + 1;
    return 0;
  }
  const unsigned char lead = static_cast<unsigned char>(L.At(i + 1));
  int len = 1;
  if (lead >= 0xF0) len = 4;
  else if (lead >= 0xE0) len = 3;
  else if (lead >= 0xC0) len = 2;
  if (i + 1 + len < L.n && L.t[i + 1 + len] == '\'' && lead != '\'' && lead != '\0') return len + 2;
  return 0;
}

// True when the R at i opens a raw string: R" after a non-identifier
// character or after one of the prefixes u8, u, U, L.
bool RawStart(const Line& L, int i) {
  if (L.At(i) != 'R' || L.At(i + 1) != '"') return false;
  int p = i - 1;
  if (p >= 0 && (L.t[p] == 'L' || L.t[p] == 'U' || L.t[p] == 'u')) --p;
  else if (p >= 1 && L.t[p] == '8' && L.t[p - 1] == 'u') p -= 2;
  return p < 0 || !IdentChar(L.t[p]);
}

// Where the raw string with delimiter d (length k) closes, from i: the
// position after )d", or -1.
int RawClose(const Line& L, int i, const char* d, int k) {
  for (; i + k + 1 < L.n; ++i)
    if (L.t[i] == ')' && std::memcmp(L.t + i + 1, d, static_cast<std::size_t>(k)) == 0 &&
        L.t[i + 1 + k] == '"')
      return i + k + 2;
  return -1;
}

void CFamily(const Line& L, CmtState& st, CmtRanges& out) {
  int i = 0;
  if (st.LOpen == OPEN_COMMENT) {
    i = ContinueBlock(L, "*/", st, out);
    if (i < 0) return;
  } else if (st.LOpen == OPEN_STRING) {
    int e;
    if (st.LClose == ')') {
      e = RawClose(L, 0, st.LDelim, st.LLevel);
    } else {
      e = SkipQuoted(L, 0, st.LClose, st.LEscapes);
      if (e < 0 && st.LClose != '`' && !Continued(L)) {
        Clear(st);
        return;
      }
    }
    if (e < 0) return;
    Clear(st);
    i = e;
  }
  while (i < L.n) {
    i = CMARKS::Next(L.t, i, L.n);
    if (i >= L.n) break;
    const char c = L.t[i];
    if (c == '/' && L.At(i + 1) == '/') {
      out.Add(i, L.n);
      return;
    }
    if (c == '/' && L.At(i + 1) == '*') {
      i = OpenBlock(L, i, 2, "*/", st, out);
      if (i < 0) return;
      continue;
    }
    if (c == 'R' && RawStart(L, i)) {
      int k = 0;
      while (k < MAXDELIM && i + 2 + k < L.n && L.t[i + 2 + k] != '(' &&
             !InSet(L.t[i + 2 + k], " ()\\\t\""))
        ++k;
      if (L.At(i + 2 + k) == '(') {
        const int e = RawClose(L, i + 3 + k, L.t + i + 2, k);
        if (e < 0) {
          OpenString(st, ')', false, static_cast<std::uint8_t>(k));
          std::memcpy(st.LDelim, L.t + i + 2, static_cast<std::size_t>(k));
          return;
        }
        i = e;
        continue;
      }
    }
    if (c == '"' || c == '`') {
      i = QuotedFrom(L, i + 1, c, true, c == '`' || Continued(L), st);
      if (i < 0) return;
      continue;
    }
    if (c == '\'') {
      const int k = CharLiteral(L, i);
      i += k > 0 ? k : 1;
      continue;
    }
    ++i;
  }
}

// ---- TeX family: % to the line's end; \% is code -----------------------------
void Tex(const Line& L, CmtState&, CmtRanges& out) {
  for (int i = 0; (i = TEXMARKS::Next(L.t, i, L.n)) < L.n; ++i) {
    if (L.t[i] == '\\') {
      ++i;  // the escaped character, % included
      continue;
    }
    if (L.t[i] == '%') {
      out.Add(i, L.n);
      return;
    }
  }
}

}  // namespace

void Scan(DpLang l, const char* t, int n, CmtState& st, CmtRanges& out) {
  const Line L{t, n < 0 ? 0 : n};
  switch (l) {
    case DpLang::Python: Python(L, st, out); break;
    case DpLang::Shell: ShellLike(L, st, out); break;
    case DpLang::Sql: Sql(L, st, out); break;
    case DpLang::Lua: Lua(L, st, out); break;
    case DpLang::Xml: Xml(L, st, out); break;
    case DpLang::CFamily: CFamily(L, st, out); break;
    case DpLang::Tex: Tex(L, st, out); break;
    case DpLang::None: break;
  }
}

}  // namespace kvex::dplang

// Whole-program benchmark of the compare engine against GNU diff and cmp.
//
// Generates seeded pairs of source-like text files (10^5, 10^6 and 10^7
// lines; identical, 1% and 10% random edits, moved blocks, heavy repetition)
// in a temporary directory, runs the built kvexeng in the chng, long, delta
// and revdel listing types and with the comparison as data only ("kvexeng
// pairs": nolst pairs=/dev/null), and diff and cmp on each pair, alternating the
// programs within each repetition, and prints a table of median wall time,
// the ratio to diff and to cmp, and the peak resident memory of the child.
//
//   compare_bench [--quick] [--reps N] [--kvexeng PATH] [--tmp DIR] [--dat FILE]
//   compare_bench --worst [--reps N] [--kvexeng PATH] [--tmp DIR]
//   compare_bench --make identical|edit1%|edit10%|moved|repeat LINES NEW OLD
//   compare_bench --make pairs|reversed|blanks|two|thirty|perm LINES NEW OLD
//   compare_bench --wide [--reps N] [--kvexeng PATH] [--tmp DIR]
//   compare_bench --make wide-copy|wide-words|wide-other LINES NEW OLD
//
// --quick leaves out 10^7 lines and runs 3 repetitions instead of 5. --dat
// writes the measurements as a tab-separated table for the plot script;
// --make only writes one pair (to look at it or to check listings).
// --worst runs the hostile pairs instead: one 8000-line section of a few
// distinct lines in conflicting orders, in every listing type with and
// without moved lines, and 10^6 lines of new a,a,b,b,... against old
// a,b,a,b,..., each against diff and cmp on the same pair.
// --wide runs files made only of long lines (40,000 lines of 80 to 1023
// characters, against an edited copy and against an unrelated file), which
// need the most memory per section; --make writes such a pair of 1023-character lines.
// This is a program to run by hand (or through the compare_bench_run
// target), not a test: it asserts nothing about time.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

#ifndef KVEXENG_PATH
#define KVEXENG_PATH "kvexeng"
#endif

constexpr std::uint64_t SEED = 20261222;   // every pair is generated from this seed
constexpr int FULLREPS = 5;                // repetitions per program and pair
constexpr int QUICKREPS = 3;
constexpr int MOVEEVERY = 2000;            // one moved block per this many lines
constexpr int MOVELEN = 40;                // lines per moved block
constexpr int MOVEDELAY = 700;             // lines the block is moved down by
constexpr int POOLSIZE = 24;               // distinct lines of the repetitive text
constexpr int WIDEMAKEWIDTH = 1023;        // characters per line of a wide pair --make writes

// ---- Source-like text --------------------------------------------------------

class TextGen {
 public:
  explicit TextGen(std::uint64_t seed) : rng_(seed) {}

  // One line of made-up C-like source, 0 to about 90 characters.
  std::string Line() {
    static const char* const kw[] = {"if", "for", "while", "return", "int", "const",
                                     "auto", "static", "void", "else", "case", "break"};
    static const char* const id[] = {"count", "index", "buffer", "offset", "length",
                                     "result", "value", "node", "next", "total", "name",
                                     "limit", "state", "entry", "table", "flags"};
    std::string s;
    const int depth = static_cast<int>(rng_() % 5);
    const int kind = static_cast<int>(rng_() % 10);
    s.append(static_cast<std::size_t>(depth * 2), ' ');
    switch (kind) {
      case 0: s += "}"; break;
      case 1: break;  // blank line
      case 2:
        s += "// ";
        for (int k = 0, n = 2 + static_cast<int>(rng_() % 7); k < n; ++k) {
          s += id[rng_() % 16];
          s += ' ';
        }
        break;
      case 3:
        s += kw[rng_() % 12];
        s += " (";
        s += id[rng_() % 16];
        s += " < ";
        s += std::to_string(rng_() % 1000);
        s += ") {";
        break;
      default: {
        s += id[rng_() % 16];
        s += std::to_string(rng_() % 100);
        s += " = ";
        for (int k = 0, n = 1 + static_cast<int>(rng_() % 4); k < n; ++k) {
          if (k) s += " + ";
          s += id[rng_() % 16];
          s += "[";
          s += std::to_string(rng_() % 64);
          s += "]";
        }
        s += ";";
      }
    }
    return s;
  }

  std::uint64_t Next() { return rng_(); }
  double Uniform() { return static_cast<double>(rng_() >> 11) / 9007199254740992.0; }

 private:
  std::mt19937_64 rng_;
};

enum class Kind { Identical, Edit1, Edit10, Moved, Repeat };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Identical: return "identical";
    case Kind::Edit1: return "edit1%";
    case Kind::Edit10: return "edit10%";
    case Kind::Moved: return "moved";
    case Kind::Repeat: return "repeat";
  }
  return "?";
}

class Writer {
 public:
  explicit Writer(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
    if (f_ == nullptr) {
      std::perror(path.c_str());
      std::exit(2);
    }
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
  }
  ~Writer() {
    if (std::fclose(f_) != 0) {
      std::perror("write");
      std::exit(2);
    }
  }
  void Put(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f_);
    std::fputc('\n', f_);
  }

 private:
  std::FILE* f_;
};

// Writes the new file (first argument of kvexeng) and the old file of one
// pair; lines counts the new file's lines.
void MakePair(Kind kind, long lines, const std::string& newPath, const std::string& oldPath) {
  TextGen g(SEED ^ (static_cast<std::uint64_t>(kind) * 0x9E3779B97F4A7C15ull) ^
            static_cast<std::uint64_t>(lines));
  Writer nw(newPath), ow(oldPath);
  std::vector<std::string> pool;
  for (int k = 0; k < POOLSIZE; ++k) pool.push_back(g.Line());
  const double p = kind == Kind::Edit1 ? 0.01 : kind == Kind::Edit10 ? 0.10
                 : kind == Kind::Repeat ? 0.01 : 0.0;
  std::deque<std::string> held;  // a block on its way down in the old file
  long releaseAt = -1;
  for (long i = 0; i < lines; ++i) {
    const std::string line = kind == Kind::Repeat ? pool[g.Next() % POOLSIZE] : g.Line();
    nw.Put(line);
    if (kind == Kind::Moved) {
      if (i % MOVEEVERY == 0 && held.empty() && i + MOVELEN + MOVEDELAY < lines) {
        releaseAt = i + MOVELEN + MOVEDELAY;
      }
      if (releaseAt >= 0 && i < releaseAt - MOVEDELAY) {
        held.push_back(line);  // left out here, written further down
      } else {
        ow.Put(line);
      }
      if (i == releaseAt) {
        for (const auto& h : held) ow.Put(h);
        held.clear();
        releaseAt = -1;
      }
      continue;
    }
    if (p > 0 && g.Uniform() < p) {
      const auto op = g.Next() % 4;
      if (op <= 1) {
        ow.Put(kind == Kind::Repeat ? pool[g.Next() % POOLSIZE] + " x" : g.Line() + " //x");
      } else if (op == 2) {
        // deleted from the old file
      } else {
        ow.Put(line);
        ow.Put(g.Line());
      }
      continue;
    }
    ow.Put(line);
  }
}

// ---- Hostile pairs ---------------------------------------------------------------
// A few distinct lines in conflicting orders: the inputs that drive the
// matcher's searches to their work bound.

constexpr int SECTIONLINES = 8000;  // lines of one section of each file

enum class Hostile { Pairs, Reversed, Blanks, Two, Thirty, Perm };

const char* HostileName(Hostile h) {
  switch (h) {
    case Hostile::Pairs: return "pairs";
    case Hostile::Reversed: return "reversed";
    case Hostile::Blanks: return "blanks";
    case Hostile::Two: return "two";
    case Hostile::Thirty: return "thirty";
    case Hostile::Perm: return "perm";
  }
  return "?";
}

// Writes one hostile pair of `lines` lines per file:
//   pairs     new a,a,b,b,...  old a,b,a,b,...
//   reversed  new a,b,c,...    old c,b,a,...
//   blanks    new "", " ", "  " (all blank)  old "", "  ", "x"
//   two       both drawn at random from two lines
//   thirty    both drawn at random from thirty lines
//   perm      new l0..l29 repeated, old the same thirty in a shuffled order
void MakeHostile(Hostile h, long lines, const std::string& newPath, const std::string& oldPath) {
  TextGen g(SEED ^ (static_cast<std::uint64_t>(h) + 101));
  Writer nw(newPath), ow(oldPath);
  int perm[30];
  for (int k = 0; k < 30; ++k) perm[k] = k;
  for (int k = 29; k > 0; --k) std::swap(perm[k], perm[g.Next() % (k + 1)]);
  for (long i = 0; i < lines; ++i) {
    switch (h) {
      case Hostile::Pairs:
        nw.Put((i / 2) % 2 ? "b" : "a");
        ow.Put(i % 2 ? "b" : "a");
        break;
      case Hostile::Reversed:
        nw.Put(std::string(1, static_cast<char>('a' + i % 3)));
        ow.Put(std::string(1, static_cast<char>('c' - i % 3)));
        break;
      case Hostile::Blanks:
        nw.Put(std::string(static_cast<std::size_t>(i % 3), ' '));
        ow.Put(i % 3 == 0 ? "" : i % 3 == 1 ? "  " : "x");
        break;
      case Hostile::Two:
        nw.Put(g.Next() % 2 ? "b" : "a");
        ow.Put(g.Next() % 2 ? "b" : "a");
        break;
      case Hostile::Thirty:
        nw.Put("line " + std::to_string(g.Next() % 30));
        ow.Put("line " + std::to_string(g.Next() % 30));
        break;
      case Hostile::Perm:
        nw.Put("line " + std::to_string(i % 30));
        ow.Put("line " + std::to_string(perm[i % 30]));
        break;
    }
  }
}

// ---- Wide pairs -------------------------------------------------------------------
// Files made only of long lines, which fill a section's memory the most.

enum class Wide { Copy, Words, Other };

const char* WideName(Wide w) {
  switch (w) {
    case Wide::Copy: return "wide-copy";
    case Wide::Words: return "wide-words";
    case Wide::Other: return "wide-other";
  }
  return "?";
}

// One line of exactly width characters: letters and digits without a blank,
// or words of one to eight letters each followed by a blank.
std::string WideLine(TextGen& g, int width, bool words) {
  static const char ALNUM[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  s.reserve(static_cast<std::size_t>(width) + 9);
  while (static_cast<int>(s.size()) < width) {
    if (!words) {
      s += ALNUM[g.Next() % 36];
      continue;
    }
    for (int k = 0, n = 1 + static_cast<int>(g.Next() % 8); k < n; ++k)
      s += static_cast<char>('a' + g.Next() % 26);
    s += ' ';
  }
  s.resize(static_cast<std::size_t>(width));
  return s;
}

// Writes one wide pair of `lines` lines of `width` characters:
//   wide-copy   lines without blanks; the old file a copy with 1% edits
//   wide-words  lines of words and blanks; the old file a copy with 1% edits
//   wide-other  lines of words and blanks; the old file made apart
void MakeWide(Wide w, long lines, int width, const std::string& newPath,
              const std::string& oldPath) {
  TextGen g(SEED ^ (static_cast<std::uint64_t>(w) + 211) ^ static_cast<std::uint64_t>(width));
  Writer nw(newPath), ow(oldPath);
  const bool words = w != Wide::Copy;
  for (long i = 0; i < lines; ++i) {
    const std::string line = WideLine(g, width, words);
    nw.Put(line);
    if (w == Wide::Other) {
      ow.Put(WideLine(g, width, words));
      continue;
    }
    if (g.Uniform() < 0.01) {
      const auto op = g.Next() % 3;
      if (op == 0) ow.Put(WideLine(g, width, words));  // changed
      if (op == 2) {                                   // a line inserted
        ow.Put(line);
        ow.Put(WideLine(g, width, words));
      }
      continue;  // op 1: deleted
    }
    ow.Put(line);
  }
}

// ---- Running a program -------------------------------------------------------

struct Sample {
  double sec = 0;
  long maxrssKiB = 0;
  int status = 0;
};

Sample RunOnce(const std::vector<std::string>& argv) {
  std::vector<char*> av;
  for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  Sample s;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", av[0]);
    std::exit(2);
  }
  struct rusage ru {};
  while (wait4(pid, &s.status, 0, &ru) < 0 && errno == EINTR) {
  }
  const auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&fa);
  s.sec = std::chrono::duration<double>(t1 - t0).count();
  s.maxrssKiB = ru.ru_maxrss;
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Tool {
  std::string name;
  std::vector<std::string> args;  // {file} placeholders: NEW and OLD
};

struct Result {
  long lines;
  std::string kind, tool;
  double median;
  long maxrss;
};

// Runs each tool reps times on the pair (new file nf, old file of),
// alternating the tools within each repetition; the median time and the
// peak memory per tool, and a message for every run that failed.
std::map<std::string, Sample> Measure(const std::vector<Tool>& tools, const std::string& eng,
                                      int reps, const std::string& what) {
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, long> rss;
  for (int r = 0; r < reps; ++r) {
    for (const Tool& t : tools) {
      const Sample s = RunOnce(t.args);
      const int code = WIFEXITED(s.status) ? WEXITSTATUS(s.status) : -1;
      // kvexeng answers 0 for a completed run; diff and cmp 0 or 1.
      if (code < 0 || (t.args[0] == eng ? code != 0 : code > 1))
        std::fprintf(stderr, "%s failed (status %d) on %s\n", t.name.c_str(), s.status,
                     what.c_str());
      times[t.name].push_back(s.sec);
      rss[t.name] = std::max(rss[t.name], s.maxrssKiB);
    }
  }
  std::map<std::string, Sample> out;
  for (const Tool& t : tools) out[t.name] = {Median(times[t.name]), rss[t.name], 0};
  return out;
}

// The hostile pairs: one section of each kind in every listing type, with
// and without moved lines, then 10^6 lines of the pairs kind; prints the
// table and the two targets.
int RunWorst(const std::string& eng, const std::string& dir, int reps) {
  constexpr long BIGLINES = 1000000;       // lines of the many-section pair
  constexpr double SECTIONTARGET = 0.5;    // seconds for one section, any type
  constexpr double BIGTARGET = 60.0;       // seconds for the 10^6-line pair
  const std::string nf = dir + "/new.txt", of = dir + "/old.txt";
  auto tools = [&](const std::vector<const char*>& types) {
    std::vector<Tool> v;
    for (const char* type : types) {
      for (bool mv : {false, true}) {
        std::vector<std::string> args = {eng, nf, of, type};
        if (mv) args.push_back("fmvl");
        args.push_back("ot=/dev/null");
        v.push_back({std::string("kvexeng ") + type + (mv ? " fmvl" : ""), args});
      }
    }
    v.push_back({"diff", {"diff", nf, of}});
    v.push_back({"cmp", {"cmp", nf, of}});
    return v;
  };
  std::printf("compare_bench --worst: %d repetitions, kvexeng = %s, files in %s\n\n", reps,
              eng.c_str(), dir.c_str());
  std::printf("%-9s %-9s %-20s %10s %8s %10s\n", "lines", "pair", "program", "median s", "x diff",
              "peak MiB");
  auto print = [](long n, const char* kind, const std::vector<Tool>& ts,
                  std::map<std::string, Sample>& m) {
    const double dm = m["diff"].sec;
    for (const Tool& t : ts)
      std::printf("%-9ld %-9s %-20s %10.4f %8.2f %10.1f\n", n, kind, t.name.c_str(),
                  m[t.name].sec, m[t.name].sec / dm, static_cast<double>(m[t.name].maxrssKiB) / 1024.0);
    std::fflush(stdout);
  };

  double worst = 0;
  std::string worstWhat;
  const std::vector<Tool> sectionTools =
      tools({"chng", "long", "delta", "revdel", "ovsum", "nolst"});
  for (Hostile h : {Hostile::Pairs, Hostile::Reversed, Hostile::Blanks, Hostile::Two,
                    Hostile::Thirty, Hostile::Perm}) {
    MakeHostile(h, SECTIONLINES, nf, of);
    auto m = Measure(sectionTools, eng, reps, HostileName(h));
    print(SECTIONLINES, HostileName(h), sectionTools, m);
    for (const Tool& t : sectionTools)
      if (t.args[0] == eng && m[t.name].sec > worst) {
        worst = m[t.name].sec;
        worstWhat = std::string(HostileName(h)) + ", " + t.name;
      }
  }

  MakeHostile(Hostile::Pairs, BIGLINES, nf, of);
  const std::vector<Tool> bigTools = tools({"chng", "long"});
  auto big = Measure(bigTools, eng, 1, "pairs 10^6");
  print(BIGLINES, "pairs", bigTools, big);
  double bigWorst = 0;
  for (const Tool& t : bigTools)
    if (t.args[0] == eng) bigWorst = std::max(bigWorst, big[t.name].sec);
  unlink(nf.c_str());
  unlink(of.c_str());

  std::printf("\nTargets:\n");
  std::printf("  one 8000-line section at most %.1f s (any type, fmvl): %.3f s (%s)  %s\n",
              SECTIONTARGET, worst, worstWhat.c_str(), worst <= SECTIONTARGET ? "met" : "NOT met");
  std::printf("  10^6 lines of pairs under %.0f s:                     %.2f s  %s\n", BIGTARGET,
              bigWorst, bigWorst < BIGTARGET ? "met" : "NOT met");
  return 0;
}

// The wide pairs: 40,000 lines of 80 to 1023 characters in every listing
// type against diff and cmp; prints the table and the memory target, for a
// file against an edited copy and for two unrelated files.
int RunWide(const std::string& eng, const std::string& dir, int reps) {
  constexpr long WIDELINES = 40000;         // five sections of each file
  constexpr long TARGETKIB = 16 * 1024;     // peak memory target of kvexeng
  const std::string nf = dir + "/new.txt", of = dir + "/old.txt";
  std::vector<Tool> tools;
  for (const char* type : {"chng", "long", "delta", "revdel", "ovsum", "nolst"})
    tools.push_back({std::string("kvexeng ") + type, {eng, nf, of, type, "ot=/dev/null"}});
  tools.push_back({"diff", {"diff", nf, of}});
  tools.push_back({"cmp", {"cmp", nf, of}});
  std::printf("compare_bench --wide: %d repetitions, kvexeng = %s, files in %s\n\n", reps,
              eng.c_str(), dir.c_str());
  std::printf("%-6s %-11s %-15s %10s %8s %10s\n", "width", "pair", "program", "median s",
              "x diff", "peak MiB");
  long peakCopies = 0, peakOther = 0;
  for (int width : {80, 256, 512, 1023}) {
    for (Wide w : {Wide::Copy, Wide::Words, Wide::Other}) {
      MakeWide(w, WIDELINES, width, nf, of);
      auto m = Measure(tools, eng, reps, WideName(w));
      const double dm = m["diff"].sec;
      for (const Tool& t : tools) {
        std::printf("%-6d %-11s %-15s %10.4f %8.2f %10.1f\n", width, WideName(w), t.name.c_str(),
                    m[t.name].sec, m[t.name].sec / dm,
                    static_cast<double>(m[t.name].maxrssKiB) / 1024.0);
        if (t.args[0] != eng) continue;
        long& peak = w == Wide::Other ? peakOther : peakCopies;
        peak = std::max(peak, m[t.name].maxrssKiB);
      }
      std::fflush(stdout);
    }
  }
  unlink(nf.c_str());
  unlink(of.c_str());
  std::printf("\nTargets:\n");
  std::printf("  kvexeng peak memory at most 16 MiB, edited copies:   %.1f MiB  %s\n",
              peakCopies / 1024.0, peakCopies <= TARGETKIB ? "met" : "NOT met");
  std::printf("  kvexeng peak memory at most 16 MiB, unrelated files: %.1f MiB  %s\n",
              peakOther / 1024.0, peakOther <= TARGETKIB ? "met" : "NOT met");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, worst = false, wide = false;
  int reps = -1;
  std::string eng = KVEXENG_PATH, tmpRoot, datPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") quick = true;
    else if (a == "--worst") worst = true;
    else if (a == "--wide") wide = true;
    else if (a == "--reps" && i + 1 < argc) reps = std::atoi(argv[++i]);
    else if (a == "--kvexeng" && i + 1 < argc) eng = argv[++i];
    else if (a == "--tmp" && i + 1 < argc) tmpRoot = argv[++i];
    else if (a == "--dat" && i + 1 < argc) datPath = argv[++i];
    else if (a == "--make" && i + 4 < argc) {
      // Writes one pair and stops: --make KIND LINES NEW OLD.
      const std::string kind = argv[i + 1];
      for (Kind k : {Kind::Identical, Kind::Edit1, Kind::Edit10, Kind::Moved, Kind::Repeat})
        if (kind == KindName(k)) {
          MakePair(k, std::atol(argv[i + 2]), argv[i + 3], argv[i + 4]);
          return 0;
        }
      for (Hostile h : {Hostile::Pairs, Hostile::Reversed, Hostile::Blanks, Hostile::Two,
                        Hostile::Thirty, Hostile::Perm})
        if (kind == HostileName(h)) {
          MakeHostile(h, std::atol(argv[i + 2]), argv[i + 3], argv[i + 4]);
          return 0;
        }
      for (Wide w : {Wide::Copy, Wide::Words, Wide::Other})
        if (kind == WideName(w)) {
          MakeWide(w, std::atol(argv[i + 2]), WIDEMAKEWIDTH, argv[i + 3], argv[i + 4]);
          return 0;
        }
      std::fprintf(stderr, "unknown pair kind %s\n", kind.c_str());
      return 2;
    }
    else {
      std::fprintf(stderr,
                   "usage: compare_bench [--quick | --worst | --wide] [--reps N] [--kvexeng PATH] "
                   "[--tmp DIR] [--dat FILE]\n");
      return 2;
    }
  }
  if (reps <= 0) reps = quick ? QUICKREPS : FULLREPS;
  if (tmpRoot.empty()) {
    const char* t = std::getenv("TMPDIR");
    tmpRoot = t != nullptr ? t : "/tmp";
  }
  std::string dirTpl = tmpRoot + "/compare_bench.XXXXXX";
  if (mkdtemp(dirTpl.data()) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string dir = dirTpl;
  if (wide) {
    const int rc = RunWide(eng, dir, reps);
    rmdir(dir.c_str());
    return rc;
  }
  if (worst) {
    const int rc = RunWorst(eng, dir, reps);
    rmdir(dir.c_str());
    return rc;
  }
  const std::string nf = dir + "/new.txt", of = dir + "/old.txt";

  std::vector<long> sizes = {100000, 1000000};
  if (!quick) sizes.push_back(10000000);
  const Kind kinds[] = {Kind::Identical, Kind::Edit1, Kind::Edit10, Kind::Moved, Kind::Repeat};
  std::vector<Tool> tools;
  for (const char* type : {"chng", "long", "delta", "revdel"})
    tools.push_back({std::string("kvexeng ") + type, {eng, nf, of, type, "ot=/dev/null"}});
  // The comparison as data only: every row composed and written, to a sink
  // that costs nothing, so that the figure is the engine's own.
  tools.push_back({"kvexeng pairs", {eng, nf, of, "nolst", "pairs=/dev/null"}});
  tools.push_back({"diff", {"diff", nf, of}});
  tools.push_back({"cmp", {"cmp", nf, of}});

  std::printf("compare_bench: %d repetitions, kvexeng = %s, files in %s\n\n", reps, eng.c_str(),
              dir.c_str());
  std::printf("%-9s %-9s %-15s %10s %8s %8s %10s\n", "lines", "pair", "program", "median s",
              "x diff", "x cmp", "peak MiB");
  std::vector<Result> all;
  for (long n : sizes) {
    for (Kind k : kinds) {
      MakePair(k, n, nf, of);
      auto res = Measure(tools, eng, reps, std::string(KindName(k)) + " " + std::to_string(n));
      const double dm = res["diff"].sec, cm = res["cmp"].sec;
      for (const Tool& t : tools) {
        const double m = res[t.name].sec;
        const long peak = res[t.name].maxrssKiB;
        std::printf("%-9ld %-9s %-15s %10.4f %8.2f %8.2f %10.1f\n", n, KindName(k),
                    t.name.c_str(), m, m / dm, m / cm, static_cast<double>(peak) / 1024.0);
        all.push_back({n, KindName(k), t.name, m, peak});
      }
      std::fflush(stdout);
    }
  }
  unlink(nf.c_str());
  unlink(of.c_str());
  rmdir(dir.c_str());

  auto find = [&](long n, const char* kind, const char* tool) -> const Result* {
    for (const auto& r : all)
      if (r.lines == n && r.kind == kind && r.tool == tool) return &r;
    return nullptr;
  };
  std::printf("\nTargets:\n");
  if (auto c = find(1000000, "identical", "kvexeng chng"), d = find(1000000, "identical", "cmp");
      c && d)
    std::printf("  identical 10^6, chng within 1.5x cmp:   %.2fx  %s\n", c->median / d->median,
                c->median <= 1.5 * d->median ? "met" : "NOT met");
  if (auto c = find(1000000, "edit1%", "kvexeng chng"), d = find(1000000, "edit1%", "diff"); c && d)
    std::printf("  1%% edits 10^6, chng at most 0.5x diff:  %.2fx  %s\n", c->median / d->median,
                c->median <= 0.5 * d->median ? "met" : "NOT met");
  // The tighter targets that followed: identical files at most as slow as
  // cmp, the 1% pair at most a quarter of diff's time.
  for (long n : {1000000L, 10000000L}) {
    if (auto c = find(n, "identical", "kvexeng chng"), d = find(n, "identical", "cmp"); c && d)
      std::printf("  identical %s, chng at most 1.0x cmp:  %.2fx  %s\n",
                  n == 1000000L ? "10^6" : "10^7", c->median / d->median,
                  c->median <= d->median ? "met" : "NOT met");
  }
  if (auto c = find(1000000, "edit1%", "kvexeng chng"), d = find(1000000, "edit1%", "diff"); c && d)
    std::printf("  1%% edits 10^6, chng at most 0.25x diff: %.3fx  %s\n", c->median / d->median,
                c->median <= 0.25 * d->median ? "met" : "NOT met");
  if (!quick) {
    for (const char* kind : {"identical", "edit1%", "edit10%", "moved", "repeat"}) {
      auto a = find(1000000, kind, "kvexeng chng"), b = find(10000000, kind, "kvexeng chng");
      if (a && b)
        std::printf("  %-9s chng 10^7 / 10^6 at most 11:   %.2f  %s\n", kind,
                    b->median / a->median, b->median <= 11 * a->median ? "met" : "NOT met");
    }
  }
  long peak = 0;
  for (const auto& r : all)
    if (r.tool.rfind("kvexeng", 0) == 0) peak = std::max(peak, r.maxrss);
  std::printf("  kvexeng peak memory at most 16 MiB:     %.1f MiB  %s\n", peak / 1024.0,
              peak <= 16 * 1024 ? "met" : "NOT met");

  if (!datPath.empty()) {
    std::FILE* d = std::fopen(datPath.c_str(), "w");
    if (d == nullptr) {
      std::perror(datPath.c_str());
      return 2;
    }
    std::fprintf(d, "# lines\tpair\tprogram\tmedian_s\tpeak_KiB\n");
    for (const auto& r : all)
      std::fprintf(d, "%ld\t%s\t%s\t%.6f\t%ld\n", r.lines, r.kind.c_str(), r.tool.c_str(),
                   r.median, r.maxrss);
    std::fclose(d);
  }
  return 0;
}

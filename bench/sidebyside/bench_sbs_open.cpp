// How long the side-by-side view takes to open a large comparison after the
// engine has ended, how much memory it then holds, and how long one scroll
// step's repaint takes.
//
//   bench_sbs_open [--lines N] [--kind edit1%|edit10%|moved|identical|unrelated] [--tmp DIR]
//
// Generates a seeded pair with compare_bench --make (10^6 lines by default;
// "unrelated": two files without a common line, written here),
// runs kvexeng on it with "nolst pairs=", then in this process reads the data
// and shows it in a view (offscreen unless a platform is set), paints it and
// pages through it; then times the character marks of 1024-character line
// pairs (bound 5 ms a pair). Prints the engine's wall time, the open time (read and
// lay out, then the first paint), the resident memory against the bound of
// twice the two files' size plus 64 MiB, and the median repaint per page.
// A program to run by hand; it asserts nothing about time.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "SbsCharDiff.h"
#include "SbsNavigate.h"
#include "SbsPanel.h"
#include "SbsRows.h"
#include "SbsView.h"

namespace {

// Pages painted to measure scrolling.
constexpr int kPages = 200;
// Characters of each line of a marked pair, and timed runs of each pair.
constexpr int kMarkChars = 1024;
constexpr int kMarkRuns = 50;
// The memory allowance on top of twice the files' size.
constexpr double kAllowanceMiB = 64.0;

// Contract: a field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

// Contract: the median time in ms of marking one pair of lines.
double MarkMs(const QString& a, const QString& b, bool* whole) {
  std::vector<double> t;
  QElapsedTimer clock;
  for (int i = 0; i < kMarkRuns; ++i) {
    clock.restart();
    *whole = kvsbs::DiffLine(a, b).wholeLine;
    t.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Contract: times the character marks of 1024-character pairs, from one
// changed character to lines with nothing in common.
void MarkPairs() {
  std::mt19937 rng(20261222);
  auto text = [&rng](const char* alphabet, int n) {
    const int k = int(std::strlen(alphabet));
    QString s;
    for (int i = 0; i < n; ++i) s += QLatin1Char(alphabet[rng() % unsigned(k)]);
    return s;
  };
  auto edit = [&rng](QString s, int every) {
    for (qsizetype i = 0; i < s.size(); ++i)
      if (rng() % unsigned(every) == 0) s[i] = QLatin1Char('#');
    return s;
  };
  const QString base = text("abcdefghijklmnopqrstuvwxyz ", kMarkChars);
  const QString ab = text("ab", kMarkChars);
  const struct {
    const char* name;
    QString a, b;
  } pairs[] = {
      {"one character changed", base, edit(base, kMarkChars)},
      {"every 10th character changed", base, edit(base, 10)},
      {"every 3rd character changed", base, edit(base, 3)},
      {"two-letter noise against its own edit", ab, edit(ab, 4)},
      {"two unrelated two-letter lines", ab, text("ab", kMarkChars)},
      {"nothing in common", base, text("0123456789", kMarkChars)},
  };
  for (const auto& p : pairs) {
    bool whole = false;
    const double ms = MarkMs(p.a, p.b, &whole);
    std::printf("marks, %d-character pair, %s: %.3f ms%s\n", kMarkChars, p.name, ms,
                whole ? " (whole-line marking)" : "");
  }
}

bool Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString lines = QStringLiteral("1000000"), kind = QStringLiteral("edit1%"), tmp = QDir::tempPath();
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--lines")) lines = args[i + 1];
    else if (args[i] == QLatin1String("--kind")) kind = args[i + 1];
    else if (args[i] == QLatin1String("--tmp")) tmp = args[i + 1];
  }
  QTemporaryDir dir(tmp + QStringLiteral("/bench_sbs_open-XXXXXX"));
  if (!dir.isValid()) return 2;
  const QString newFile = dir.filePath(QStringLiteral("new.txt")), oldFile = dir.filePath(QStringLiteral("old.txt"));
  const QString pairs = dir.filePath(QStringLiteral("pairs.jsonl"));
  if (kind == QLatin1String("unrelated")) {
    // No line in common: every line is one change, the view's largest run.
    for (const QString& name : {newFile, oldFile}) {
      QFile f(name);
      if (!f.open(QIODevice::WriteOnly)) return 2;
      const QByteArray tag = name == newFile ? "new" : "old";
      for (qint64 i = 0; i < lines.toLongLong(); ++i)
        f.write(tag + " line " + QByteArray::number(i) + " of a file with nothing in common\n");
    }
  } else if (!Run(QStringLiteral(COMPARE_BENCH_PATH), {QStringLiteral("--make"), kind, lines, newFile, oldFile})) {
    return 2;
  }

  QElapsedTimer clock;
  clock.start();
  if (!Run(QStringLiteral(KVEXENG_PATH), {newFile, oldFile, QStringLiteral("long"), QStringLiteral("nolst"),
                                          QStringLiteral("pairs=") + pairs}))
    return 2;
  const double engineMs = double(clock.nsecsElapsed()) / 1e6;

  kvsbs::SbsPanel panel;
  panel.resize(1200, 800);
  panel.show();
  QApplication::processEvents();
  const double rssBefore = StatusMiB("VmRSS:");

  clock.restart();
  QString error;
  std::unique_ptr<kvsbs::Rows> rows = kvsbs::LoadRows(pairs, &error);
  if (rows == nullptr) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const double readMs = double(clock.nsecsElapsed()) / 1e6;
  const qint64 count = rows->Count();
  const std::size_t held = rows->MemoryBytes();
  panel.Show(std::move(rows));
  (void)panel.View()->viewport()->grab();  // the first paint
  const double openMs = double(clock.nsecsElapsed()) / 1e6;
  const double rssAfter = StatusMiB("VmRSS:");
  const double peak = StatusMiB("VmHWM:");

  std::vector<double> frames;
  kvsbs::SbsView* view = panel.View();
  const int page = view->VisibleRows();
  for (int i = 0; i < kPages; ++i) {
    clock.restart();
    view->verticalScrollBar()->setValue(int((qint64(i) * (count - page)) / kPages));
    (void)view->viewport()->grab();
    (void)panel.Overview()->grab();  // the strip follows the rows in sight
    frames.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(frames.begin(), frames.end());

  const double filesMiB = double(QFileInfo(newFile).size() + QFileInfo(oldFile).size()) / (1024.0 * 1024.0);
  const double pairsMiB = double(QFileInfo(pairs).size()) / (1024.0 * 1024.0);
  std::printf("pair: %s lines, %s; files %.1f MiB together, pairs data %.1f MiB, %lld rows\n", qPrintable(lines),
              qPrintable(kind), filesMiB, pairsMiB, static_cast<long long>(count));
  std::printf("engine (long nolst pairs=): %.0f ms\n", engineMs);
  std::printf("open after the engine: read %.0f ms, read + lay out + first paint %.0f ms (bound 2000 ms)\n", readMs,
              openMs);
  std::printf("memory: rows and texts %.1f MiB; resident %.1f MiB before, %.1f MiB after, peak %.1f MiB "
              "(bound %.1f MiB)\n",
              double(held) / (1024.0 * 1024.0), rssBefore, rssAfter, peak, 2 * filesMiB + kAllowanceMiB);
  std::printf("scrolling: repaint per page median %.2f ms, worst %.2f ms over %d pages\n", frames[frames.size() / 2],
              frames.back(), kPages);
  {
    // A find that fails reads every line of both files once.
    const kvsbs::Navigator nav(*panel.RowsShown());
    clock.restart();
    const kvsbs::Hit miss = nav.Find(QStringLiteral("no such text here"), 0, true);
    std::printf("find of a text in neither file: %.0f ms over %lld rows%s\n", double(clock.nsecsElapsed()) / 1e6,
                static_cast<long long>(count), miss.row < 0 ? "" : " (found?)");
  }
  MarkPairs();
  return 0;
}

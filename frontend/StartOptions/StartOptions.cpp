/*
 * Interprets the command line without keeping state: ScanStartOptions picks help, version or a
 * normal run, FileArguments reduces the arguments to names with the new file first, and two
 * functions supply the texts.
 */
#include "StartOptions.h"

namespace kvfe {

namespace {
const QString END_OF_OPTIONS = QStringLiteral("--");
const QString OLD_FIRST = QStringLiteral("--old-first");
}  // namespace

StartRequest ScanStartOptions(const QStringList& Args) {
  for (const QString& arg : Args) {
    // Whatever follows "--" is a name, so a file called "--help" can still be opened.
    if (arg == END_OF_OPTIONS) break;
    if (arg == QLatin1String("--help")) return StartRequest::Help;
    if (arg == QLatin1String("--version")) return StartRequest::Version;
  }
  return StartRequest::Run;
}

QStringList FileArguments(const QStringList& Args) {
  QStringList names = Args;
  // git difftool passes the old file first: --old-first takes the two names
  // in that order.
  const bool oldFirst = !names.isEmpty() && names.first() == OLD_FIRST;
  if (oldFirst) names.removeFirst();
  // Comes after --old-first is removed, since "--" may follow it: "--old-first -- a b" becomes "a
  // b" here and "b a" after the swap.
  if (!names.isEmpty() && names.first() == END_OF_OPTIONS) names.removeFirst();
  if (oldFirst && names.size() >= 2) names.swapItemsAt(0, 1);
  return names;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: wykvex16 [--] [NEWFILE [OLDFILE]]\n"
      "       wykvex16 --old-first [--] OLDFILE NEWFILE\n"
      "       wykvex16 --help | --version\n"
      "\n"
      "Opens the compare window of the kvexeng line compare engine. NEWFILE fills\n"
      "the new-file box and OLDFILE the old-file box; relative names are taken\n"
      "against the current directory. Put \"--\" before a name that begins with\n"
      "a dash.\n"
      "\n"
      "  --old-first  the old file is named first (as git difftool passes them)\n"
      "  --help     print this text and exit\n"
      "  --version  print the version and exit\n");
}

// KVEX_VERSION must be a string literal, because it is joined to its neighbours at compile time.
QString VersionText() { return QStringLiteral("wykvex16 (kvex) " KVEX_VERSION "\n"); }

}  // namespace kvfe

#include "StartOptions.h"

namespace kvfe {

namespace {
const QString END_OF_OPTIONS = QStringLiteral("--");
}  // namespace

StartRequest ScanStartOptions(const QStringList& Args) {
  for (const QString& arg : Args) {
    if (arg == END_OF_OPTIONS) break;
    if (arg == QLatin1String("--help")) return StartRequest::Help;
    if (arg == QLatin1String("--version")) return StartRequest::Version;
  }
  return StartRequest::Run;
}

QStringList FileArguments(const QStringList& Args) {
  if (!Args.isEmpty() && Args.first() == END_OF_OPTIONS) return Args.mid(1);
  return Args;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: wykvex16 [--] [NEWFILE [OLDFILE]]\n"
      "       wykvex16 --help | --version\n"
      "\n"
      "Opens the compare window of the kvexeng line compare engine. NEWFILE fills\n"
      "the new-file box and OLDFILE the old-file box; relative names are taken\n"
      "against the current directory. Put \"--\" before a name that begins with\n"
      "a dash.\n"
      "\n"
      "  --help     print this text and exit\n"
      "  --version  print the version and exit\n");
}

QString VersionText() { return QStringLiteral("wykvex16 (kvex) " KVEX_VERSION "\n"); }

}  // namespace kvfe

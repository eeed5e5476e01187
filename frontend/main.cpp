// The windowed front end's start: the program title, the windows, the loop.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QTextStream>

#include "EndSignals/EndSignals.h"
#include "HelpWindow.h"
#include "StartOptions/StartOptions.h"
#include "Unit1.h"

namespace {

// Installation check, asked for by the environment variable
// WYKVEX16_SELFCHECK: runs one comparison of the two file arguments with the
// engine found beside the program, without opening the viewer, and reports
// the status line and whether the bundled help is readable. Exit code 0 when
// the engine ran to its end message and the help was found.
int SelfCheck(TForm1& form) {
  QTextStream out(stdout);
  if (auto* onDemand = form.findChild<QCheckBox*>(QStringLiteral("MnCkViewResults")))
    onDemand->setChecked(true);
  QMetaObject::invokeMethod(&form, "MnbutCompareClick", Qt::DirectConnection);
  QString status;
  if (auto* line = form.findChild<QLineEdit*>(QStringLiteral("MnEdPanStatus"))) status = line->text();
  QFile help(QLatin1Char(':') + THelpWindow::ContentsUrl().path());
  const bool helpFound = help.open(QIODevice::ReadOnly) && help.size() > 0;
  out << "status: " << status << "\n"
      << "help: " << (helpFound ? "found" : "missing") << "\n";
  out.flush();
  const bool engineRan = status.startsWith(QStringLiteral("The processed files"));
  return engineRan && helpFound ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are answered before the application object exists,
  // so they need no display and open no window.
  QStringList rawArgs;
  for (int i = 1; i < argc; ++i) rawArgs << QString::fromLocal8Bit(argv[i]);
  const kvfe::StartRequest request = kvfe::ScanStartOptions(rawArgs);
  if (request != kvfe::StartRequest::Run) {
    QTextStream out(stdout);
    out << (request == kvfe::StartRequest::Help ? kvfe::UsageText() : kvfe::VersionText());
    out.flush();
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kvfe::PROGRAM_TITLE));
  // The main window creates the viewer and the legend, which exist for the
  // whole run and are only shown and hidden; closing it ends the program.
  // Watching starts before the temporary listing file exists, so that no
  // ending signal can leave it behind.
  KvEndSignals endSignals;
  TForm1 form(kvfe::FileArguments(QApplication::arguments().mid(1)));
  QObject::connect(&endSignals, &KvEndSignals::Received, &form, [&form](int signal) {
    form.EndBySignal();
    KvEndSignals::EndBy(signal);
  });
  if (qEnvironmentVariableIsSet("WYKVEX16_SELFCHECK")) {
    const int rc = SelfCheck(form);
    form.close();
    return rc;
  }
  form.show();
  return app.exec();
}

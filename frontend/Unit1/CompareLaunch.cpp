// Start: checks the names, runs the engine on a command block, captures the
// listing it wrote and shows it.
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "CommandBlock.h"
#include "EngineCall/EngineCommandLine.h"
#include "FileNames/AbsoluteName.h"
#include "ListingCapture.h"
#include "SbsSwitch.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Vlbshow.h"
#include "ui_Unit1.h"

using namespace kvfe;

namespace {

// Characters of an offending new-file name quoted in the invalid-name message.
constexpr int BAD_NAME_SHOWN = 80;
// Block size beyond the texts it is made of, and its least size.
constexpr std::size_t BLOCK_SLACK = 37;
constexpr std::size_t BLOCK_MIN = 128;

// The hourglass for as long as it lives.
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { Restore(); }
  void Restore() {
    if (on_) QApplication::restoreOverrideCursor();
    on_ = false;
  }
  bool on_ = true;
};

}  // namespace

// The words of the options text, except that a checked SUBC or
// XTAB box replaces its plain word by "subc=" and the first three characters
// of the replacement box, then "xtab=" and the tab width's first character,
// at the end; empty for "None".
QString TForm1::BuildEngineOptions() const {
  const QString text = ui->MnlblOptsUsed->text();
  if (text == QLatin1String("None")) return {};
  QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (ui->PrCkSubC->isChecked()) {
    words.removeAll(QStringLiteral("subc"));
    words << QStringLiteral("subc=") + ui->PrEdSubC->text().left(3);
  }
  if (ui->PrCkXTab->isChecked()) {
    words.removeAll(QStringLiteral("xtab"));
    words << QStringLiteral("xtab=") + ui->PrCbXTab->currentText().left(1);
  }
  return words.join(QLatin1Char(' '));
}

// A name not yet in its box's history (exact comparison) becomes
// the history's first entry; the box keeps its text.
void TForm1::UpdateNameHistory() {
  if (skipHistory_) return;
  for (QComboBox* box : {ui->MnCbNewFileNm, ui->MnCbOldFileNm}) {
    const QString text = box->currentText();
    if (box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) continue;
    box->insertItem(0, text);
    box->setEditText(text);
  }
}

// Starts Program with Arguments (no shell), handing it Block, and
// returns once it has ended, running the event loop meanwhile so that every
// window stays live; false when it could not be started.
bool TForm1::RunEngine(const QString& Program, const QStringList& Arguments, const KvCommandBlock& Block) {
  QProcess proc;
  Block.HandOverTo(proc);
  proc.setProgram(Program);
  proc.setArguments(Arguments);
  proc.setStandardInputFile(QProcess::nullDevice());
  proc.setProcessChannelMode(QProcess::ForwardedChannels);

  QEventLoop wait;
  bool failed = false;
  bool ended = false;
  connect(&proc, &QProcess::errorOccurred, &wait, [&](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    failed = true;
    wait.quit();
  });
  connect(&proc, &QProcess::finished, &wait, [&] {
    ended = true;
    wait.quit();
  });

  struct Running {  // the guard on Start, View, Exit and closing
    Running(bool& f, QProcess*& p, QProcess* proc) : flag(f), engine(p) {
      flag = true;
      engine = proc;
    }
    ~Running() {
      flag = false;
      engine = nullptr;
    }
    bool& flag;
    QProcess*& engine;
  } running(engineRunning_, engine_, &proc);

  proc.start();
  if (!failed && !ended) wait.exec();
  if (!failed && proc.state() != QProcess::NotRunning) {
    // The loop was left while the engine still runs: the application is
    // quitting. End the engine rather than leave it writing into our files.
    proc.kill();
    proc.waitForFinished();
  }
  return !failed;
}

// The whole Start sequence, step by step; the command block lives only
// inside it, from before the engine starts until it has ended, and is freed
// on every path.
void TForm1::MnbutCompareClick() {
  if (!StartAllowed()) return;
  const auto [newName, oldName] = TakeNames();
  if (!skipHistory_ && IsFolderPair(newName, oldName)) {
    RunFolderCompare(newName, oldName);
    return;
  }
  if (!CheckNames(newName, oldName)) return;
  UpdateNameHistory();
  EngineOptions = BuildEngineOptions();
  StartBlock start = BuildCommandBlock(newName, oldName);

  const QString program = ProgramDir + QLatin1Char('/') + QLatin1String(ENGINE_PROGRAM);
  ui->MnEdPanStatus->setText(QStringLiteral("Compare Task Activated -- only yielding control when completed."));
  BusyCursor busy;
  repaint();

  if (start.Block == nullptr || !RunEngine(program, {start.Block->AddressArgument()}, *start.Block)) {
    ui->MnEdPanStatus->setText(QStringLiteral("Error Executing Compare Operation."));
    busy.Restore();
  } else {
    // The engine has ended and left its end message: take it and free the
    // block now, so that no program started later (printing from the
    // viewer, say) inherits its descriptor.
    const QByteArray endMessage = start.Block->Text();
    start.Block.reset();
    busy.Restore();
    CaptureResults(endMessage, start.WithPairs);
  }

  start.Block.reset();
  FinishStart();
}

// True when a Start may run now: no engine is running (else the beep) and
// the temporary listing file exists (else its message), since without it
// the engine would write its listing elsewhere.
bool TForm1::StartAllowed() {
  if (engineRunning_) {
    QApplication::beep();
    return false;
  }
  if (TempListingName.isEmpty()) {
    ShowMessage(TempDirectoryMessage());
    return false;
  }
  return true;
}

// The two name boxes' texts without their surrounding blanks, made absolute
// and written back into the boxes: typed names are taken against the
// working directory, so that what is checked, shown and kept in the history
// names the same file later.
QPair<QString, QString> TForm1::TakeNames() {
  const QString newName = kvfe::AbsoluteName(ui->MnCbNewFileNm->currentText().trimmed());
  const QString oldName = kvfe::AbsoluteName(ui->MnCbOldFileNm->currentText().trimmed());
  ui->MnCbNewFileNm->setEditText(newName);
  ui->MnCbOldFileNm->setEditText(oldName);
  return {newName, oldName};
}

// True when both names are existing files; otherwise the first box whose
// name is not gets the focus, its name is shown in the invalid-name message
// (the new file's with its first 80 characters, the old file's whole), and
// the result is false.
bool TForm1::CheckNames(const QString& NewName, const QString& OldName) {
  QComboBox* offending = nullptr;
  if (!QFileInfo(NewName).isFile())
    offending = ui->MnCbNewFileNm;
  else if (!QFileInfo(OldName).isFile())
    offending = ui->MnCbOldFileNm;
  if (offending == nullptr) return true;
  offending->setFocus();
  const QString shown = offending == ui->MnCbNewFileNm ? NewName.left(BAD_NAME_SHOWN) : OldName;
  ShowMessage(QStringLiteral("\" ") + shown + QStringLiteral(" \" is an invalid input file name.") +
              QStringLiteral(" Reenter or us the \"Browse Button\" for assistance."));
  return false;
}

// The command block of this Start, holding the engine's command line, sized
// from the texts it is made of plus BLOCK_SLACK and at least BLOCK_MIN; a
// null block when the system refuses the memory. The side-by-side view's
// data comes from the same run when that view is the one chosen; otherwise
// the command (and the temporary directory) stays as it always was, and the
// data is asked for only if the view is opened (FetchPairsData). The data
// file is emptied first so that a run that writes none leaves no older data.
TForm1::StartBlock TForm1::BuildCommandBlock(const QString& NewName, const QString& OldName) {
  const QString listType = ui->MnCbListType->currentText();
  dataWords_ = QuoteEngineName(NewName) + QLatin1Char(' ') + QuoteEngineName(OldName) + QLatin1Char(' ') + listType +
               QStringLiteral(" nolst ") + EngineOptions;
  QString pairsWord;
  if (SideBySideView && EnsurePairsFile() && QFile::resize(TempPairsName, 0))
    pairsWord = QStringLiteral(" pairs=") + QuoteEngineName(TempPairsName);
  const QByteArray commandLine =
      (EngineCommandLine(NewName, OldName, listType, TempListingName, EngineOptions) + pairsWord).toUtf8();
  std::size_t size = std::size_t(NewName.toUtf8().size() + OldName.toUtf8().size() +
                                 listType.toUtf8().size() + EngineOptions.toUtf8().size() +
                                 ProgramDir.toUtf8().size() + TempListingName.toUtf8().size() +
                                 pairsWord.toUtf8().size()) +
                     BLOCK_SLACK;
  if (size < BLOCK_MIN) size = BLOCK_MIN;
  return {KvCommandBlock::Create(size, commandLine), !pairsWord.isEmpty()};
}

// After the engine has ended: the listing it wrote is read into ResultList
// (an overflow keeps the temporary file and says so), the viewer opens on it
// unless results are shown only on demand, and then the status line shows
// the engine's end message. WithPairs: the run wrote the side-by-side data.
void TForm1::CaptureResults(const QByteArray& EndMessage, bool WithPairs) {
  ResultList.clear();
  ui->MnEdPanStatus->setText(QStringLiteral("Preparing Output Report."));
  repaint();

  KeepTempFile = false;
  Form2->SideBySide()->NewCompare(WithPairs);
  const CaptureOutcome got = CaptureListing(TempListingName, ResultList);
  if (got.Overflow) {
    KeepTempFile = true;
    ShowMessage(QStringLiteral("Results exceeded StingList maximum number of \" %1 \".").arg(got.LineCounter) +
                QLatin1Char('\n') + QStringLiteral("Results prematurely terminated.") + QLatin1Char('\n') +
                QStringLiteral("Temporary File \" %1 \" contains complete results.").arg(TempListingName));
  }

  if (!ui->MnCkViewResults->isChecked()) ViewResults();
  ui->MnEdPanStatus->setText(DecodeListingBytes(EndMessage).left(END_MESSAGE_SHOWN));
}

// The end of every Start that reached the engine: the beep, "View Latest
// Results" enabled, the focus on Exit.
void TForm1::FinishStart() {
  QApplication::beep();
  ui->MnButViewResults->setEnabled(true);
  ui->MnButExit->setFocus();
}

// The side-by-side data file exists (made in the temporary
// directory the first time it is needed) and is named in TempPairsName.
bool TForm1::EnsurePairsFile() {
  if (TempPairsName.isEmpty()) TempPairsName = kvsbs::CreateDataFile(TempDirectory());
  return !TempPairsName.isEmpty();
}

// Runs the engine once more on the latest Start's names and
// options for the side-by-side data alone ("nolst pairs="); true when the
// data file then holds data.
bool TForm1::FetchPairsData() {
  if (dataWords_.isEmpty() || engineRunning_ || !EnsurePairsFile() || !QFile::resize(TempPairsName, 0)) return false;
  const QByteArray command = (dataWords_ + QStringLiteral(" pairs=") + QuoteEngineName(TempPairsName)).toUtf8();
  std::unique_ptr<KvCommandBlock> block =
      KvCommandBlock::Create(std::max<std::size_t>(BLOCK_MIN, std::size_t(command.size()) + BLOCK_SLACK), command);
  if (block == nullptr) return false;
  BusyCursor busy;
  const bool ran =
      RunEngine(ProgramDir + QLatin1Char('/') + QLatin1String(ENGINE_PROGRAM), {block->AddressArgument()}, *block);
  return ran && QFileInfo(TempPairsName).size() > 0;
}

// Opens the viewer modally on ResultList with the current file
// names, then closes the legend and takes back the print font size.
void TForm1::ViewResults() {
  Form2->Prepare(&ResultList, FontSizeText, ui->MnCbNewFileNm->currentText(),
                 ui->MnCbOldFileNm->currentText());
  Form2->SideBySide()->SetShown(SideBySideView);
  Form2->exec();
  SideBySideView = Form2->SideBySide()->Shown();
  Form3->hide();
  FontSizeText = Form2->FontSizeBoxText().left(2);
  ui->MnButExit->setFocus();
}

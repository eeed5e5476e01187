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
// Characters of the engine's end message shown on the status line.
constexpr int END_MESSAGE_SHOWN = 128;
// The engine program, in the front end's own directory.
const QString ENGINE_PROGRAM = QStringLiteral("kvexeng");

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

// The whole Start sequence; the command block lives only inside it,
// from before the engine starts until it has ended, and is freed on every path.
void TForm1::MnbutCompareClick() {
  if (engineRunning_) {
    QApplication::beep();
    return;
  }
  if (TempListingName.isEmpty()) {
    // No listing file of our own (the temporary directory refused it at
    // start): the engine would write its listing elsewhere, so nothing runs.
    ShowMessage(TempDirectoryMessage());
    return;
  }
  QComboBox* newBox = ui->MnCbNewFileNm;
  QComboBox* oldBox = ui->MnCbOldFileNm;
  // Typed names are taken against the working directory, so that what is
  // checked, shown and kept in the history names the same file later.
  const QString newName = kvfe::AbsoluteName(newBox->currentText().trimmed());
  const QString oldName = kvfe::AbsoluteName(oldBox->currentText().trimmed());
  newBox->setEditText(newName);
  oldBox->setEditText(oldName);

  if (!skipHistory_ && IsFolderPair(newName, oldName)) {
    RunFolderCompare(newName, oldName);
    return;
  }
  QComboBox* offending = nullptr;
  if (!QFileInfo(newName).isFile())
    offending = newBox;
  else if (!QFileInfo(oldName).isFile())
    offending = oldBox;
  if (offending != nullptr) {
    offending->setFocus();
    // The new file's name is quoted with its first 80 characters, the old
    // file's name whole.
    const QString shown = offending == newBox ? newName.left(BAD_NAME_SHOWN) : oldName;
    ShowMessage(QStringLiteral("\" ") + shown +
                QStringLiteral(" \" is an invalid input file name.") +
                QStringLiteral(" Reenter or us the \"Browse Button\" for assistance."));
    return;
  }

  UpdateNameHistory();
  EngineOptions = BuildEngineOptions();

  const QString listType = ui->MnCbListType->currentText();
  // The side-by-side view's data comes from the same run when that view is
  // the one chosen; otherwise the command (and the temporary directory)
  // stays as it always was, and the data is asked for only if the view is
  // opened (FetchPairsData). The file is emptied first so that a run that
  // writes none leaves no older data.
  dataWords_ = QuoteEngineName(newName) + QLatin1Char(' ') + QuoteEngineName(oldName) + QLatin1Char(' ') + listType +
               QStringLiteral(" nolst ") + EngineOptions;
  QString pairsWord;
  if (SideBySideView && EnsurePairsFile() && QFile::resize(TempPairsName, 0))
    pairsWord = QStringLiteral(" pairs=") + QuoteEngineName(TempPairsName);
  const QByteArray commandLine =
      (EngineCommandLine(newName, oldName, listType, TempListingName, EngineOptions) + pairsWord).toUtf8();
  std::size_t size = std::size_t(newName.toUtf8().size() + oldName.toUtf8().size() +
                                 listType.toUtf8().size() + EngineOptions.toUtf8().size() +
                                 ProgramDir.toUtf8().size() + TempListingName.toUtf8().size() +
                                 pairsWord.toUtf8().size()) +
                     BLOCK_SLACK;
  if (size < BLOCK_MIN) size = BLOCK_MIN;
  std::unique_ptr<KvCommandBlock> block = KvCommandBlock::Create(size, commandLine);

  const QString program = ProgramDir + QLatin1Char('/') + ENGINE_PROGRAM;
  ui->MnEdPanStatus->setText(QStringLiteral("Compare Task Activated -- only yielding control when completed."));
  BusyCursor busy;
  repaint();

  if (block == nullptr || !RunEngine(program, {block->AddressArgument()}, *block)) {
    ui->MnEdPanStatus->setText(QStringLiteral("Error Executing Compare Operation."));
    busy.Restore();
  } else {
    // The engine has ended and left its end message: take it and free the
    // block now, so that no program started later (printing from the
    // viewer, say) inherits its descriptor.
    const QByteArray endMessage = block->Text();
    block.reset();
    busy.Restore();
    ResultList.clear();
    ui->MnEdPanStatus->setText(QStringLiteral("Preparing Output Report."));
    repaint();

    KeepTempFile = false;
    Form2->SideBySide()->NewCompare(!pairsWord.isEmpty());
    const CaptureOutcome got = CaptureListing(TempListingName, ResultList);
    if (got.Overflow) {
      KeepTempFile = true;
      ShowMessage(QStringLiteral("Results exceeded StingList maximum number of \" %1 \".").arg(got.LineCounter) +
                  QLatin1Char('\n') + QStringLiteral("Results prematurely terminated.") + QLatin1Char('\n') +
                  QStringLiteral("Temporary File \" %1 \" contains complete results.").arg(TempListingName));
    }

    if (!ui->MnCkViewResults->isChecked()) ViewResults();
    ui->MnEdPanStatus->setText(DecodeListingBytes(endMessage).left(END_MESSAGE_SHOWN));
  }

  block.reset();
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
  const bool ran = RunEngine(ProgramDir + QLatin1Char('/') + ENGINE_PROGRAM, {block->AddressArgument()}, *block);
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

// Start on two folders: the engine compares the trees and writes their pair
// records to a data file of its own; the folder window shows them, and a
// pair opened there is compared and shown in the viewer like any two files.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "CommandBlock.h"
#include "EngineCall/EngineCommandLine.h"
#include "FolderRecords.h"
#include "FolderWindow.h"
#include "Unit1.h"
#include "ui_Unit1.h"

namespace {

// Room in the block beyond the command line, for the end message the
// engine writes back.
constexpr std::size_t FOLDER_BLOCK_SLACK = 256;

}  // namespace

bool TForm1::IsFolderPair(const QString& NewName, const QString& OldName) {
  return QFileInfo(NewName).isDir() && QFileInfo(OldName).isDir();
}

void TForm1::RunFolderCompare(const QString& NewDir, const QString& OldDir) {
  // The pair records go to a file of their own beside the listing, removed
  // as soon as they have been read.
  QTemporaryFile data(QFileInfo(TempListingName).absolutePath() + QStringLiteral("/KvxFolder-XXXXXX.json"));
  if (!data.open()) {
    ShowMessage(TempDirectoryMessage());
    return;
  }
  data.close();
  UpdateNameHistory();
  EngineOptions = BuildEngineOptions();
  const QByteArray commandLine =
      (kvfe::QuoteEngineName(NewDir) + QLatin1Char(' ') + kvfe::QuoteEngineName(OldDir) + QStringLiteral(" ot=") +
       kvfe::QuoteEngineName(TempListingName) + QStringLiteral(" pairs=") + kvfe::QuoteEngineName(data.fileName()) +
       QLatin1Char(' ') + EngineOptions)
          .toUtf8();
  std::unique_ptr<KvCommandBlock> block =
      KvCommandBlock::Create(std::size_t(commandLine.size()) + FOLDER_BLOCK_SLACK, commandLine);
  ui->MnEdPanStatus->setText(QStringLiteral("Compare Task Activated -- only yielding control when completed."));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ran =
      block != nullptr && RunEngine(ProgramDir + QLatin1Char('/') + QLatin1String(kvfe::ENGINE_PROGRAM), {block->AddressArgument()}, *block);
  QApplication::restoreOverrideCursor();
  if (!ran) {
    ui->MnEdPanStatus->setText(QStringLiteral("Error Executing Compare Operation."));
    return;
  }
  const QByteArray endMessage = block->Text();
  block.reset();
  QFile in(data.fileName());
  QByteArray bytes;
  if (in.open(QIODevice::ReadOnly)) bytes = in.readAll();
  in.close();
  data.remove();
  ui->MnEdPanStatus->setText(QString::fromUtf8(endMessage).left(kvfe::END_MESSAGE_SHOWN));
  QApplication::beep();
  if (FolderView == nullptr) {
    FolderView = new FolderWindow(this);
    FolderView->setWindowFlag(Qt::Window);
    FolderView->resize(FolderViewSize);
    connect(FolderView, &FolderWindow::PairActivated, this,
            [this](const QByteArray& rel) { OpenFolderPair(rel); });
    connect(FolderView, &QDialog::finished, this, [this] { FolderViewSize = FolderView->size(); });
  }
  folderRoots_ = {NewDir, OldDir};
  FolderView->Show(kvfe::ParseFolderRecords(bytes));
  FolderView->exec();
  FolderViewSize = FolderView->size();
}

void TForm1::OpenFolderPair(const QByteArray& Rel) {
  const QString rel = QString::fromUtf8(Rel);
  QComboBox* newBox = ui->MnCbNewFileNm;
  QComboBox* oldBox = ui->MnCbOldFileNm;
  const QString keepNew = newBox->currentText();
  const QString keepOld = oldBox->currentText();
  // The pair runs through Start as two files would, its names kept out of
  // the histories: the folders stay what the user chose.
  newBox->setEditText(folderRoots_.first + QLatin1Char('/') + rel);
  oldBox->setEditText(folderRoots_.second + QLatin1Char('/') + rel);
  skipHistory_ = true;
  MnbutCompareClick();
  skipHistory_ = false;
  newBox->setEditText(keepNew);
  oldBox->setEditText(keepOld);
}
